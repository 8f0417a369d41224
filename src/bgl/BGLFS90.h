// FS2004 records (the opcodes of class 3). They are read and handed to the source writer
// without interpretation of their data words.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "bgl/BGLFS60.h"
#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

struct BGL_0xB1 {
  u16 opcode = 0;
  CHAR20 partname{};
};
ZARC_LAYOUT(BGL_0xB1, opcode, partname);

// The record is the opcode word alone; the scan then resumes at the next word 0x00B5.
using BGL_0xBF = BGL_OPCODE_REC;

struct BGL_0xC0 {
  u16 opcode = 0;
  s16 data = 0;
};
ZARC_LAYOUT(BGL_0xC0, opcode, data);

struct BGL_0xC1 {
  u16 opcode = 0;
  u16 data1 = 0, data2 = 0, data3 = 0;
  std::array<u8, 4> reserved1{};
  u16 data4 = 0;
  std::array<u8, 2> reserved2{};
};
ZARC_LAYOUT(BGL_0xC1, opcode, data1, data2, data3, reserved1, data4, reserved2);

struct BGL_0xC2 {
  u16 opcode = 0;
  std::array<u8, 4> reserved1{};
  u16 data1 = 0;
  std::array<u8, 6> reserved2{};
  u16 data2 = 0;
  std::array<u8, 2> reserved3{};
  u16 data3 = 0;
  std::array<u8, 6> reserved4{};
};
ZARC_LAYOUT(BGL_0xC2, opcode, reserved1, data1, reserved2, data2, reserved3, data3, reserved4);

// 0xC4, in the code of MDL9 models: what follows is placed by the matrix of the model's TRAN
// section at matrix_index (matrices of 64 bytes, from 0).
struct BGL_SET_TRAN_MATRIX {
  u16 opcode = 0;
  u16 matrix_index = 0;
};
ZARC_LAYOUT(BGL_SET_TRAN_MATRIX, opcode, matrix_index);

inline void Get_BGL_0xB1(std::string_view path, BGL_0xB1& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_0xC0(std::string_view path, BGL_0xC0& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_0xC1(std::string_view path, BGL_0xC1& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_0xC2(std::string_view path, BGL_0xC2& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_SET_TRAN_MATRIX(std::string_view path, BGL_SET_TRAN_MATRIX& rec, int32_t pos) {
  GetRecord(path, rec, pos);
}

}  // namespace zarc
