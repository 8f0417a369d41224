// Writes the seed corpus of the fuzz target: small files of every kind identification tells
// apart, each holding a little of the code the scan handles. Usage: zarc_fuzz_seeds DIR
#include <cstdio>
#include <string>

#include "builder/Builder.h"
#include "builder/Large.h"

namespace zarc::test {
namespace {

// A classic opener: BGL_BGL, then BGL_VPOSITION whose fail target is the next record.
void Opener(Bytes& b) { b.u16(0x76).u16(0x3A).s16(12).u16(0).u16(100).u16(0).s16(0); }

// A Combat Flight Simulator 1 model whose code holds an interpolation table: bytes that are
// no opcode, between a jump over them and the RETURN that follows.
Bytes Cfs1Interpolation() {
  Bytes f;
  f.at(0xA2C).str("CBFS");
  f.at(0xA34);
  Opener(f);
  f.u16(0x9E).s32(0).u16(0x7E).s32(0).u16(0x200).s32(8).u16(0);  // BGL_INTERPOLATE
  f.u16(0x0D).s16(4 + 8);                                        // BGL_JUMP over the table
  f.u16(0x1000).u16(0x2000).u16(0x3000).u16(0x4000);             // the table
  f.u16(0x22).u16(0x00);
  f.put_u32(0xA34 - 0x1C, uint32_t(f.size() - 0xA34));
  return f;
}

// A Flight Simulator 2000 model with animation tables, animate and transform records, a
// classic part and two lights.
Bytes Fs2000Animation() {
  Bytes f;
  f.at(0x3070).s32(4 + 28).s32(5).s32(152).s32(2).zeros(16);  // DICT data, one entry
  f.at(0x318C).str("FS2J");
  f.at(0x3194);
  Opener(f);
  size_t jump = f.size();
  f.u16(0x88).s32(0);  // BGL_JUMP32 over the tables
  size_t tables = f.size();
  f.u16(0x01).f32(-1.0f);
  for (int i = 0; i < 16; ++i) f.f32(i % 5 == 0 ? 1.0f : 0.0f);
  f.u16(2).f32(0).f32(0).f32(0).f32(0).f32(200).f32(0).f32(1).f32(0);
  f.u16(0x03).f32(-1.0f);
  for (int i = 0; i < 16; ++i) f.f32(i % 5 == 0 ? 1.0f : 0.0f);
  f.u16(2).f32(0).f32(0).f32(0).f32(0).f32(1).f32(200).f32(0).f32(0).f32(1).f32(0);
  f.put_s32(jump + 2, int32_t(f.size() - jump));
  f.u16(0x89).s32(int32_t(tables) - int32_t(f.size()));  // BGL_VAR_BASE32 at the tables
  f.u16(0xAD).s32(0).s32(152).s32(0).s32(0).f32(0).f32(1).f32(0);  // BGL_ANIMATE
  f.u16(0xAF).f32(0).f32(1).f32(0);                                // BGL_TRANSFORM_MATRIX
  for (int i = 0; i < 9; ++i) f.f32(i % 4 == 0 ? 1.0f : 0.0f);
  f.u16(0x1A).u16(0).u16(3).s16(0).s16(0).s16(10).s16(10).s16(0).s16(0).s16(0).s16(10).s16(5);
  f.u16(0x3E).u16(3).s16(0).s16(32767).s16(0).s32(0).s16(0).s16(1).s16(2);
  f.u16(0xAE).u16(0xAE);
  for (int i = 0; i < 2; ++i)  // BGL_LIGHT twice: one part
    f.u16(0xB2).u16(1).f32(1).f32(2).f32(3).s32(0).f32(0).f32(0).s32(-1).f32(0).f32(0).f32(0);
  f.u16(0x24).s16(10 + 2).u16(0x7E).s16(0).s16(0).u16(0x22);  // BGL_IFIN1, BGL_RETURN
  f.u16(0x00);
  f.put_u32(0x3194 - 0x1C, uint32_t(f.size() - 0x3194));
  return f;
}

// The 168-byte file header of a scenery file.
Bytes FileHeader(int32_t object_ptr, int32_t library_ptr, std::string_view product) {
  Bytes f;
  f.u16(1).s32(5278701).s32(5167570).s32(-1000000).s32(-1100000);
  f.at(58).s32(object_ptr).s32(library_ptr);
  if (library_ptr) f.at(86).u32(1).u32(0).u32(0xFFFF).u32(0xFFFF);  // library min and max
  f.at(128).chars(product, 40);
  f.at(168);
  return f;
}

// Scenery code as the Scenery Assembler writes it: a reference point, a layer call, a
// 32-bit jump, smoothing, a runway record and a return.
void SceneryCode(Bytes& f) {
  size_t agl = f.size();
  f.u16(0x77).s16(0).u16(0).u16(200).u16(0).s32(65536).zeros(18);  // BGL_SCALE_AGL
  f.u16(0x74).s16(6 + 6).u16(8);                                    // BGL_ADDACT
  f.u16(0x88).s32(6 + 4);                                           // BGL_JUMP32
  f.u16(0x81).u16(1);                                               // smoothing
  f.u16(0xAA).u16(8).u16(0).u16(0);                                 // BGL_NEW_RUNWAY
  f.u16(0x22);
  f.put_u16(agl + 2, uint16_t(f.size() - agl));
  f.u16(0x00);
}

// A scenery file: file header, latitude band, an area header and its code.
Bytes SceneryArea() {
  Bytes f = FileHeader(168, 0, "Scenery Assembler Version 2.01\n");
  f.u8(21).s16(-100).s16(100).s32(10).u8(0);  // FE_LATBAND_REL
  size_t area = f.size();
  f.u8(12).s32(5278701).s32(-1050000).u8(35).s32(0);  // FE_LARGE_HEADER, 32-bit length
  SceneryCode(f);
  f.put_s32(area + 10, int32_t(f.size() - area));
  return f;
}

// A scenery file whose area header lies beyond the end of the file: the marker block.
Bytes SceneryMarkers() {
  Bytes f = FileHeader(168, 0, "Scenery Assembler Version 2.01\n");
  f.u8(21).s16(-100).s16(100).s32(10).u8(0);
  size_t area = f.size();
  f.u8(5).s32(5278701).s32(-1050000).u8(35).u16(0xF000);
  f.at(area + 22);
  for (int pass = 0; pass < 2; ++pass)
    for (uint8_t kind : {uint8_t(2), uint8_t(3), uint8_t(4)})
      f.u8(kind).u16(0x1000).s8(0x10).u16(0x2000).s8(-0x10).s16(100).u16(0x4000);
  return f;
}

// A scenery library with two library objects.
Bytes SceneryLibrary() {
  Bytes f = FileHeader(0, 168, "ZARC Version Beta117\n");
  Bytes code[2];
  for (Bytes& c : code) {
    Opener(c);
    c.u16(0x2D).s32(int32_t(0xF0FF0000u)).u16(0x22).u16(0x00);
  }
  int32_t first = 2 * 20 + 4;
  f.s32(first).u32(1).u32(2).u32(3).u32(4);
  f.s32(first + 89 + int32_t(code[0].size())).u32(5).u32(6).u32(7).u32(8);
  f.u32(0);
  for (int i = 0; i < 2; ++i) {
    f.u32(1 + i).u32(2).u32(3).u32(4).u8(35).s32(89).s32(int32_t(code[i].size()));
    f.s32(10).s32(65536).s32(0).s32(0).chars(i ? "second" : "first", 48);
    f.append(code[i]);
  }
  return f;
}

// A Combat Flight Simulator 2 model: the MDL2 header at base (0x3030; 0x5000 for a converted
// one, which lacks the two reserved longs), its DICT data, then the code, whose length the
// header's second reserved field holds. stored_path is the path kept at 0x20A2.
Bytes Cfs2Model(size_t base, bool converted, std::string_view stored_path) {
  Bytes f;
  f.at(0x20A2).strz(stored_path);
  f.at(base).str("MDL2").s32(36);
  f.s32(0x10003090).s32(0).s32(25).s32(0).s32(0x10003060).s32(152).str("CFS2").s32(5000);
  if (!converted) f.s32(0x19B0).s32(0xFA000);
  f.s32(4 + 28).s32(5).s32(152).s32(2).zeros(16);  // DICT data: one entry
  f.at(base + 48 + 4 + 28);                          // where the search for the code begins
  size_t code = f.size();
  Opener(f);
  f.u16(0x8A).s32(6 + 2);  // BGL_CALL32 over a RETURN to the part below
  f.u16(0x22);
  f.u16(0xBC).s32(0x732);  // BGL_BEGIN of CFS2
  f.u16(0xB8).u16(0).s16(-1);
  f.u16(0xBB).u16(0).u16(1).u16(1).u16(0);  // BGL_DRAW_POINT_LIST of one point
  f.u16(0xBD).u16(0x22).u16(0x00);
  f.put_u32(base + 12, uint32_t(f.size() - code));
  return f;
}

// A RIFF model behind a CFS2 front part: the whole RIFF file from 0x5000 on.
Bytes RiffBehindCfs2() {
  Bytes f;
  f.at(0x5000).append(MakeSmallRiffFS2002(7).file);
  return f;
}

LargeModel RiffOfTool(std::string_view isft, std::string_view text40) {
  RiffLargeOptions o = SmallRiffOptions(false, 5);
  o.isft = isft;
  o.text40 = text40;
  return MakeLargeRiffModel(o);
}

// A raw scenery object: its size is the 32-bit value at offset 0 plus 6.
Bytes RawObject() {
  Bytes f;
  f.u32(0);
  Opener(f);
  f.u16(0x22).u16(0x00);
  f.put_u32(0, uint32_t(f.size() - 6));
  return f;
}

}  // namespace
}  // namespace zarc::test

int main(int argc, char** argv) {
  using namespace zarc::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: zarc_fuzz_seeds DIR\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"fs98.mdl", MakeSmallClassicFS98().file},
      {"fs2002.mdl", MakeSmallRiffFS2002().file},
      {"fs2004.mdl", MakeSmallRiffFS2004().file},
      {"cfs1.mdl", Cfs1Interpolation()},
      {"fs2000.mdl", Fs2000Animation()},
      {"area.bgl", SceneryArea()},
      {"markers.bgl", SceneryMarkers()},
      {"library.bgl", SceneryLibrary()},
      {"raw.bgl", RawObject()},
      {"cfs2.mdl", Cfs2Model(0x3030, false, "C:\\CFS2\\AIRCRAFT\\ZERO.MDL")},
      {"cfs2conv.mdl", Cfs2Model(0x5000, true, "Zarcfabricant")},
      {"cfs2riff.mdl", RiffBehindCfs2()},
      {"fsds2.mdl", RiffOfTool("FS Design Studio 2 exporter", "Created FSDS2").file},
      {"zarcriff.mdl", RiffOfTool("ZARC Version Beta117", "").file},
  };
  try {
    for (const auto& s : seeds) s.bytes.write(dir + s.name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
