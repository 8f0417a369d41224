// Writes the seed corpus of the fuzz targets: small files of every kind identification tells
// apart, each holding a little of the code the scan handles; and, in a directory of their own,
// the inputs that fill the program's tables to their capacities or claim lists far longer
// than the file. Those take ten to a hundred times longer than a seed, so they are replayed
// through every target on each fuzzing run instead of being mutated.
// Usage: zarc_fuzz_seeds SEED_DIR CAPACITY_DIR
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "builder/Builder.h"
#include "builder/Large.h"
#include "builder/Riff.h"
#include "builder/Sections.h"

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
Bytes RawObject(const Bytes& code) {
  Bytes f;
  f.u32(0);
  f.append(code);
  f.put_u32(0, uint32_t(f.size() - 6));
  return f;
}
Bytes RawObject() {
  Bytes code;
  Opener(code);
  code.u16(0x22).u16(0x00);
  return RawObject(code);
}

// A gmax RIFF model around the given code, which starts after VPOSITION and VFILE_MARKER.
// dict_entries and isft_length may exceed what the program holds (256 entries, 128 bytes).
Bytes RiffAround(const Bytes& code, uint32_t dict_entries = 1, uint32_t isft_length = 28) {
  Bytes f;
  f.str("RIFF").u32(0).str("MDL8").str("MDLH").u32(32);
  f.s32(0).s32(0).s32(25).s32(0).s32(0).s32(152).str("FS80").s32(0x800);
  f.str("DICT").u32(dict_entries * 28);
  for (uint32_t i = 0; i < dict_entries; ++i) f.s32(5).s32(int32_t(152 + 2 * i)).s32(2).u32(i).zeros(12);
  f.str("BBOX").u32(36).zeros(36);
  f.str("ISFT").u32(isft_length).chars("MakeMDL - gmax SDK exporter", isft_length);
  f.str("BGL ").u32(0);
  size_t start = f.size();
  f.u16(0x3A).s16(16).u16(0).u16(0x40).u16(0).s16(0).u16(0x8E).s16(4);
  f.append(code);
  f.u16(0x22).u16(0x00);
  f.put_u32(start - 4, uint32_t(f.size() - start));
  f.put_u32(4, uint32_t(f.size() - 8));
  return f;
}

// ---- Inputs past the fixed capacities of the object table, the lists and the labels -------

constexpr int kPastCapacity = 2100;  // beyond 2048 objects, parts, list entries and edits

void PointPart(Bytes& c) {  // SET_MATERIAL and a one-point draw list: one FS2002 part
  c.u16(0xB8).u16(0).s16(-1);
  c.u16(0xBB).u16(0).u16(1).u16(1).u16(0);
}

Bytes ManyObjects() {
  Bytes c;
  for (int i = 0; i < kPastCapacity; ++i) c.u16(0xBC).s32(0x800);
  return RiffAround(c);
}

Bytes ManyParts() {
  Bytes c;
  c.u16(0xBC).s32(0x800);
  c.u16(0xB6).u16(1).u32(0);
  for (int j = 0; j < 17; ++j) c.f32(1.0f);
  for (int i = 0; i < kPastCapacity; ++i) PointPart(c);
  return RiffAround(c);
}

Bytes ManyCalls() {  // the CALL32 children of one part
  Bytes c;
  c.u16(0xBC).s32(0x800);
  PointPart(c);
  for (int i = 0; i < kPastCapacity; ++i) c.u16(0x8A).s32(6);
  return RiffAround(c);
}

Bytes ManyDrawings() {  // the drawing positions of one classic part
  Bytes c;
  Opener(c);
  c.u16(0x1A).u16(0).u16(3).s16(1).s16(2).s16(3).s16(4).s16(5).s16(6).s16(7).s16(8).s16(9);
  for (int i = 0; i < kPastCapacity; ++i) c.u16(0x37).s16(1).s16(2).s16(3);
  c.u16(0x22).u16(0x00);
  return RawObject(c);
}

Bytes ManyVertexLists() {  // continuation lists of one classic part
  Bytes c;
  Opener(c);
  c.u16(0x1A).u16(0).u16(1).s16(1).s16(2).s16(3);
  for (int i = 0; i < kPastCapacity; ++i) c.u16(0x1A).u16(uint16_t(2 + i % 1000)).u16(1).s16(1).s16(2).s16(3);
  c.u16(0x22).u16(0x00);
  return RawObject(c);
}

Bytes ManyLabels() {  // more jump targets than a label list holds
  Bytes c;
  for (int i = 0; i < 16400; ++i) c.u16(0x0D).s16(4);
  c.u16(0x00);
  return RawObject(c);
}

Bytes ManyAnimationKeys() {  // more conditional variables than the key list holds
  Bytes c;
  Opener(c);
  for (int i = 0; i < 200; ++i) c.u16(0x24).s16(10).u16(uint16_t(0x100 + 2 * i)).s16(0).s16(1);
  c.u16(0x22).u16(0x00);
  return RawObject(c);
}

Bytes ManyLibraryObjects() {  // more library objects than the library list holds
  constexpr int n = 300;
  Bytes f = FileHeader(0, 168, "ZARC Version Beta117\n");
  int32_t first = n * 20 + 4;
  for (int i = 0; i < n; ++i) f.s32(first + i * (89 + 2)).u32(uint32_t(i + 1)).u32(2).u32(3).u32(4);
  f.u32(0);
  for (int i = 0; i < n; ++i) {
    f.u32(uint32_t(i + 1)).u32(2).u32(3).u32(4).u8(35).s32(89).s32(2);
    f.s32(10).s32(65536).s32(0).s32(0).chars("object", 48);
    f.u16(0x22);
  }
  return f;
}

Bytes LongInterpolationTable() {  // more values than an interpolation table holds (1024)
  Bytes f;
  f.at(0xA2C).str("CBFS");
  f.at(0xA34);
  Opener(f);
  for (int i = 0; i < 1100; ++i) f.u16(uint16_t(0x1000 + i));
  f.u16(0x22).u16(0x00);
  f.put_u32(0xA34 - 0x1C, uint32_t(f.size() - 0xA34));
  return f;
}

// A list whose count promises more entries than the file holds: the last record.
Bytes CutList(uint16_t opcode) {
  Bytes c;
  c.u16(0xBC).s32(0x800);
  if (opcode == 0xB9) c.u16(0xB9).u16(0).u16(10).u16(0xFFFF).u16(1).u16(2).u16(3);
  else c.u16(opcode).u16(0xFFFF).u32(0).zeros(40);
  Bytes f = RiffAround(c);
  return f.truncate(f.size() - 4);  // no RETURN and EOF after it
}

// ---- Inputs of the link and pack targets: a scenery file and a second file ----------------

Bytes WithSecondFile(Bytes first, const Bytes& second) {
  return first.str(fuzz::kSecondFile).append(second);
}

// The side file of a linked model: its DICT record, two entries.
Bytes SideFile() {
  Bytes b;
  b.str("DICT").u32(2 * 28);
  for (int i = 0; i < 2; ++i) b.s32(5).s32(152 + 2 * i).s32(2).u32(uint32_t(i)).zeros(12);
  return b;
}

// List lines after the ones the library's extraction writes: an object of a given GUID, a
// missing file and a line of too few fields.
constexpr std::string_view kExtraListLines =
    "0000000A 0000000B 0000000C 0000000D 35 10 65536 0 extra /FUZZ/WORK/FUZZ.BGL\n"
    "00000001 00000002 00000003 00000004 35 10 65536 0 gone /FUZZ/WORK/GONE.BGL\n"
    "00000001 00000002\n";

// The two files of the section-table form in reach, in small: a library of two MDL9 models in
// one model-data section, and an airport with the six sections of a Prepar3D airport file.
Bytes SectionModelLibrary() {
  Bytes code;
  bgl_begin(code, 0x900);
  code.u16(0x2E).u16(0x1234);
  return ModelLibrary({{"{DE1A5FD1-959B-4869-BF07-ADC7C0107380}", SmallMdl9(), {}, {}},
                       {"{A89D1CE3-5286-4308-851C-69B98BF37305}", SmallMdl9(code), {}, {}}})
      .bytes;
}

// An FS2004 model in the MDL9 form: a square of two triangles moved by its TRAN matrix, with
// an attached effect.
Bytes Mdl9Seed() {
  mdl9_parts p;
  p.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {4, 0, 0, 0, 0, 1, 1, 0}, {4, 4, 0, 0, 0, 1, 1, 1},
                {0, 4, 0, 0, 0, 1, 0, 1}};
  p.triangles = {{0, 1, 2}, {2, 3, 0}};
  p.matrices = {{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 10, 0, 20, 1}};
  p.bbox = {10, 0, 20, 14, 4, 24};
  p.attached = {"fx_light", "attachpt_light_1"};
  return Mdl9Model(p).bytes;
}

Bytes SectionAirport() {
  SectionHeader h;
  h.words = {0x00083422, 0x00083422, 0, 0, 0, 0, 0, 0};
  std::vector<SectionContent> sections;
  const std::pair<uint32_t, uint32_t> types[] = {{0x03, 1}, {0xAA, 1}, {0x13, 1},
                                                 {0x25, 1}, {0x28, 4}, {0x27, 3}};
  for (const auto& [type, flags] : types)
    sections.push_back({type, flags, {{0x00083422, 1, Bytes().u16(uint16_t(type)).u16(8).u32(0)}}});
  return SectionFile(sections, h).bytes;
}

// Source text for the assembler: a scenery file with an area, labels, statements of every
// form (integers, hexadecimal, reals, angles, colours, names), lists, data and a runway.
constexpr std::string_view kSeedSource =
    "Header( 0 N44:00 N43:00 W80:00 W79:00 )\n"
    "LatRange( 43.00 44.00 )\n"
    "Area( 5 43.677222356 -79.630555362 12 )\n"
    "LayerCall( :draw 52 ) ; a layer\n"
    "Jump32( : )\n"
    ":draw\n"
    "IfVarRange( :skip 0x7C 0 1 )\n"
    "Points( 0\n  1 2 3  ;0\n  -4 5 -6\n )\n"
    "RGBSColor( F0 255 128 64 )\n"
    "Poly( m 0 32767 0 0.5 0 1 )\n"
    "Bitmap( \"A B.BMP\" 1 2 3 4 )\n"
    "RotatedCall( :skip 1.5 -2.25 359 )\n"
    ":skip\n"
    "Dwx( 0x0102 0xFFFF )\nDbx( 0x7F )\nDr4( -0.0 1e-3 )\n"
    "Runway( 43.684857264 -79.648308456\nAlt 173.431\nHeading 46.32\nLength 11069\n"
    "Width 190\nThrLightsN 41\nVasiSlopeN 3.0\n)\n"
    "Return\n"
    "EndA\n";

}  // namespace
}  // namespace zarc::test

int main(int argc, char** argv) {
  using namespace zarc::test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: zarc_fuzz_seeds SEED_DIR CAPACITY_DIR\n");
    return 2;
  }
  const std::string seed_dir = std::string(argv[1]) + "/";
  const std::string capacity_dir = std::string(argv[2]) + "/";
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"source.sca", Bytes().str(kSeedSource)},
      {"fs98.mdl", MakeSmallClassicFS98().file},
      {"fs2002.mdl", MakeSmallRiffFS2002().file},
      {"fs2004.mdl", MakeSmallRiffFS2004().file},
      {"mdl9.mdl", Mdl9Seed()},
      {"cfs1.mdl", Cfs1Interpolation()},
      {"fs2000.mdl", Fs2000Animation()},
      {"area.bgl", SceneryArea()},
      {"markers.bgl", SceneryMarkers()},
      {"library.bgl", SceneryLibrary()},
      {"raw.bgl", RawObject()},
      {"section_library.bgl", SectionModelLibrary()},
      {"section_airport.bgl", SectionAirport()},
      {"cfs2.mdl", Cfs2Model(0x3030, false, "C:\\CFS2\\AIRCRAFT\\ZERO.MDL")},
      {"cfs2conv.mdl", Cfs2Model(0x5000, true, "Zarcfabricant")},
      {"cfs2riff.mdl", RiffBehindCfs2()},
      {"fsds2.mdl", RiffOfTool("FS Design Studio 2 exporter", "Created FSDS2").file},
      {"zarcriff.mdl", RiffOfTool("ZARC Version Beta117", "").file},
      {"cap_objects.mdl", ManyObjects()},
      {"cap_parts.mdl", ManyParts()},
      {"cap_calls.mdl", ManyCalls()},
      {"cap_drawings.bgl", ManyDrawings()},
      {"cap_vertexlists.bgl", ManyVertexLists()},
      {"cap_labels.bgl", ManyLabels()},
      {"cap_animkeys.bgl", ManyAnimationKeys()},
      {"cap_library.bgl", ManyLibraryObjects()},
      {"cap_interp.mdl", LongInterpolationTable()},
      {"cap_dict.mdl", RiffAround(Bytes().u16(0x02), 300, 28)},
      {"cap_isft.mdl", RiffAround(Bytes().u16(0x02), 1, 300)},
      {"cut_vertices.mdl", CutList(0xB5)},
      {"cut_materials.mdl", CutList(0xB6)},
      {"cut_textures.mdl", CutList(0xB7)},
      {"cut_triangles.mdl", CutList(0xB9)},
      {"link_area.bgl", WithSecondFile(SceneryArea(), SideFile())},
      {"link_raw.bgl", WithSecondFile(RawObject(), SideFile())},
      {"pack_library.bgl", WithSecondFile(SceneryLibrary(), Bytes().str(kExtraListLines))},
  };
  try {
    for (const auto& s : seeds) {
      const std::string_view name = s.name;
      const bool capacity = name.starts_with("cap_") || name.starts_with("cut_");
      s.bytes.write((capacity ? capacity_dir : seed_dir) + s.name);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
