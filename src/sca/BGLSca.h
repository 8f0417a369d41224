// The Scenery Assembler source writer: the document frame, the scenery headers and the
// statement of every record. The scan calls it while it walks, only when source output is on,
// with the record it has read and, for statements with a branch target, its position.
//
// Most statements are a keyword and some fields of the record; they are data, one line of the
// opcode list each (bgl/BGLOpcodes.def), and Put_SCA_Record writes any of them. The list
// statements (points, polygons, tables, the FS2002 lists) have writers of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLFS90.h"
#include "bgl/BGLStatement.h"
#include "bgl/BGLType.h"

namespace zarc {

TextFile& ScaF();  // the source file of the running scan
// The scan hands its walk's source file to the writers for the length of the walk (nullptr
// after it); outside a walk ScaF is a closed file that takes no text.
void Bind_ScaF(TextFile* file);

// ---- Text forms ---------------------------------------------------------------------------------
// "0x" and the hexadecimal digits of a field of `bytes` bytes: Hex of the value, and for a
// negative value of a signed field its two's complement in the field's width (0xFFFC for a
// 16-bit -4), so that the assembler stores the same bits again. Data words of unknown
// records are written the same way, "Dwx( 0x" digits " )".
std::string SCA_Hex(int64_t value, size_t bytes, bool is_signed);
// A real in the default width and decimals; a value that is not finite is written as 0.
std::string SCA_Real(double x);
// Text copied from a file into a quoted string: quotes become ', control characters '.'.
std::string SCA_Quoted(std::string_view text);
// Text copied from a file into a comment: control characters become '.'.
std::string SCA_Comment(std::string_view text);

// ---- Document frame ---------------------------------------------------------------------------
void Put_SCA_Header(TextFile& F);
uint16_t SCA_FSVer(uint16_t FSVer);  // the FSVERS value of a simulator version code
void Put_SCA_PSEUDO_COMMAND(TextFile& F, uint16_t fsvers);
void Put_SCA_AREA_HEADER(TextFile& F);
void Put_SCA_ENDA(TextFile& F);
void Put_SCA_ENDOBJ(TextFile& F);
// The branch target of an offset from base: a label for a forward offset, else ":[offset]".
// A forward target past the end of the block being written (Set_SCA_Block_End: the end of
// the area or library object, -1 for none) is a number as well: a label is one of its block.
std::string SCA_Label(int32_t base, int32_t offset);
void Set_SCA_Block_End(int32_t end);
std::string SCA_Indent();
void Remark_SCA_PART(TextFile& F, uint16_t model, uint16_t part);
void Remark_SCA_X_uOffset(TextFile& F, uint16_t& uOffset);
void Put_DICT_SECTION(TextFile& F, uint16_t DICT_length, const std::vector<DICT_SECTION>& DICT);

// ---- Scenery-file headers -------------------------------------------------------------------
void Put_FILE_HEADER(TextFile& F, const FILE_HEADER& rec);
void Put_FE_LATBAND_REL(TextFile& F, const FE_LATBAND_REL& rec);
void Put_FE_LARGE_HEADER(TextFile& F, const FE_LARGE_HEADER& rec);
void Put_FE_LIBRARY_HEADER(TextFile& F, const FE_LIBRARY_HEADER& rec);
void Put_INNER_MARKER(TextFile& F, const INNER_MARKER& rec);
void Put_MIDDLE_MARKER(TextFile& F, const MIDDLE_MARKER& rec);
void Put_OUTER_MARKER(TextFile& F, const OUTER_MARKER& rec);

// ---- Statements of the opcode list ----------------------------------------------------------
sca_statement SCA_Statement_Kind(uint16_t opcode);
std::string_view SCA_Keyword(uint16_t opcode);  // of a fields or comment statement

// Writes the statement of a fields or comment opcode from its record (size bytes, the
// record type of the opcode's line); pos is the record's position, for branch targets.
// Nothing is written for another opcode or a record of another size.
void Put_SCA_Record(TextFile& F, uint16_t opcode, const void* rec, size_t size, int32_t pos);
template <class Rec>
void Put_SCA_Record(TextFile& F, uint16_t opcode, const Rec& rec, int32_t pos = 0) {
  Put_SCA_Record(F, opcode, &rec, sizeof(Rec), pos);
}

// ---- Statements with writers of their own ---------------------------------------------------
void Put_SCA_RESLIST(TextFile& F, const BGL_RESLIST& rec);
void Put_SCA_GRESLIST(TextFile& F, const BGL_GRESLIST& rec);
void Put_SCA_FACET_TMAP(TextFile& F, const BGL_FACET_TMAP& rec);
void Put_SCA_GFACET(TextFile& F, const BGL_GFACET& rec);
void Put_SCA_FACET(TextFile& F, const BGL_FACET& rec);
void Put_SCA_GFACET_TMAP(TextFile& F, const BGL_GFACET_TMAP& rec);
void Put_SCA_SCALE_AGL(TextFile& F, const BGL_SCALE_AGL& rec, int32_t pos);
void Remark_SCA_POINT_VICALL(TextFile& F, const BGL_POINT_VICALL& rec);
void Remark_SCA_ANIMATE(TextFile& F, const BGL_ANIMATE& rec);
void Remark_SCA_IFIN3(TextFile& F, const BGL_IFIN3& rec);
// The runway record (its bytes) as a Runway( ) statement, a pair per line; false, writing
// nothing, for a record the statement cannot give back (another length, a byte whose field
// is not known holding another value than the Scenery Assembler writes, a position finer than
// it keeps).
bool Put_SCA_NEW_RUNWAY(TextFile& F, std::span<const uint8_t> rec);
void Put_SCA_TRANSFORM_MATRIX(TextFile& F, const BGL_TRANSFORM_MATRIX& rec);
// The tables write the label line of their own position unless own_label is false (the walk
// has written it already, the position being a branch target as well).
void Put_SCA_Translation_Table(TextFile& F, const Translation_Table& table, int32_t pos,
                               bool own_label = true);
void Put_SCA_Rotation_Table(TextFile& F, const Rotation_Table& table, int32_t pos,
                            bool own_label = true);
void Put_SCA_Interpolation_Table(TextFile& F, const Interpolation_Table& table);
void Put_SCA_VERTEX_LIST(TextFile& F, const BGL_VERTEX_LIST& list);
void Put_SCA_MATERIAL_LIST(TextFile& F, const BGL_MATERIAL_LIST& list);
void Put_SCA_TEXTURE_LIST(TextFile& F, const BGL_TEXTURE_LIST& list);
void Put_SCA_DRAW_TRIANGLE_LIST(TextFile& F, const BGL_DRAW_TRIANGLE_LIST& list,
                                const BGL_VERTEX_LIST& vertices);
void Put_SCA_DRAW_LINE_LIST(TextFile& F, const BGL_DRAW_LINE_LIST& list);
// The point list: its fixed part and its point indices.
void Put_SCA_DRAW_POINT_LIST(TextFile& F, const BGL_DRAW_POINT_LIST& head,
                             const std::vector<uint16_t>& points);

// ---- The bytes of a statement, known as it is written -------------------------------------
// The vertex and triangle list statements, when every value of them reads back as it was
// written, know the bytes they assemble to: they leave these with where their text stands
// in the held source file, and the walk compares them with the record's bytes instead of
// assembling the text again (the lines around it being comments and labels only).
struct SCA_Known_Bytes {
  const TextFile* file = nullptr;  // nullptr: none known
  size_t from = 0, to = 0;         // the statement's text, marks of the held file
  std::vector<uint8_t> bytes;
};
const SCA_Known_Bytes& SCA_Known();
void Clear_SCA_Known();

void Reset_BGLSca();

}  // namespace zarc
