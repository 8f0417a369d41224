/*
 * Builds small files for the scan tests, each with a map from record names to file positions. Most
 * builders append records through CodeMarks::mark, which notes where each record starts, patch the
 * offsets once their targets are marked, let a model builder wrap the code and call place to turn
 * the marks into file positions. Patching comes before wrapping, because place copies the wrapped
 * file's bytes and not the code. SceneryLibraryModel works without CodeMarks, since the library
 * itself reports where each object's code landed.
 */
#include "builder/ScanModels.h"

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"

namespace zarc::test {

ScanModel CodeMarks::place(const ModelFile& file) const {
  ScanModel m;
  m.bytes = file.bytes;
  m.code_start = file.code_start;
  m.code_end = file.code_end;
  for (const auto& [name, rel] : rel_) m.at[name] = file.code_start + rel;
  return m;
}

namespace {

// Distance from the mark `from` to the mark `to` (both relative to the code).
int16_t Dist(const CodeMarks& c, const std::string& from, const std::string& to) {
  // Wrapping shifts both marks alike, so a distance taken beforehand also holds in the file. An
  // unknown name makes rel throw std::out_of_range.
  return int16_t(c.rel(to) - c.rel(from));
}

// Writes a record whose relative offset is patched once its target is known.
struct Patch {
  std::string from, to;
  size_t field;  // offset of the 16-bit field within the record
};

// Only overwrites existing 16-bit fields, so no record moves and the marks stay valid. The 32-bit
// offsets are patched by the builders themselves.
void Apply(CodeMarks& c, const std::vector<Patch>& patches) {
  for (const Patch& p : patches)
    c.code.put_u16(size_t(c.rel(p.from)) + p.field, uint16_t(Dist(c, p.from, p.to)));
}

}  // namespace

ScanModel Fs98PartModel() {
  CodeMarks c;
  opcode_only(c.mark("bgl"), 0x76);
  vposition(c.mark("vposition"), 0, 0, 0, 0, 0);
  jump(c.mark("jump"), 0);
  reslist(c.mark("part"), 0, {{10, 20, 30}, {-10, 20, 30}, {-10, -20, 30}, {10, -20, 30}});
  // Starts at index 4, right after the four points of the list before it.
  reslist(c.mark("continuation"), 4, {{1, 2, 3}, {4, 5, 6}});
  color24(c.mark("color"), 0x2D, 0x0000FFFF);  // red, alpha 255
  facet(c.mark("facet"), {0, 1, 0, 100}, {0, 1, 2, 3}, {}, 0x3E);
  facet(c.mark("gfacet"), {0, 1, 0, 100}, {0, 1, 2}, {}, 0x2A);
  strres(c.mark("move"), 0);
  cntres(c.mark("draw1"), 1);
  cntres(c.mark("draw2"), 2);
  ifin1(c.mark("ifin1"), 0, {0x7C, 0, 1});
  point(c.mark("point"), {1, 1, 1});
  bgl_return(c.mark("return"));
  reslist(c.mark("end_object"), 0, {{1, 1, 1}, {0, 0, 0}});
  eof(c.mark("eof"));
  // The condition's offset passes over the dot and the return, to the same list as the jump. Field
  // 2 is the place right after each opcode word.
  Apply(c, {{"vposition", "eof", 2}, {"jump", "end_object", 2}, {"ifin1", "end_object", 2}});
  return c.place(Fs98Model(c.code));
}

ScanModel Cfs1InterpolationModel() {
  CodeMarks c;
  c.mark("start").append(StartCode());
  interpolate(c.mark("interpolate"), {.vinput = 0x7C});
  jump(c.mark("jump"), 0);
  interpolation_table(c.mark("table"), {0x0100, 0x0200, 0x0300, 0x0400});
  bgl_return(c.mark("return"));
  eof(c.mark("eof"));
  Apply(c, {{"jump", "return", 2}});
  // Apply writes 16 bits only, but this offset has 32. The cast from int16_t extends the sign, so
  // a backward distance would come out right too.
  c.code.put_u32(size_t(c.rel("interpolate")) + 14, uint32_t(Dist(c, "interpolate", "table")));
  return c.place(Cfs1Model(c.code));
}

ScanModel Fs2000AnimationModel() {
  CodeMarks c;
  c.mark("start").append(StartCode());
  var_base32(c.mark("var_base"), 0);
  jump(c.mark("jump"), 0);
  translation_table(c.mark("translation"), {{0, 0, 0, 0}, {200, 1, 2, 3}});
  rotation_table(c.mark("rotation"), {{0, 0, 0, 0, 1}, {200, 0, 0, 1, 0}});
  reslist(c.mark("points"), 0, {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}});
  facet(c.mark("facet"), {0, 0, 1, 0}, {0, 1, 2}, {}, 0x2A);
  // vtable 0 counts from the variable base, which the patch below sets to the translation table.
  animate(c.mark("animate"), {.vinput = 0x6A, .vtable = 0});
  transform_matrix(c.mark("matrix"), 1, 2, 3);
  light(c.mark("light1"), {.lx = 1, .color = 0x00FFFF00});  // green, alpha 255
  light(c.mark("light2"), {.lx = 2, .color = 0x00FFFF00});
  // The ends nest: the first closes the matrix, the second the animation, so light3 stands outside
  // both.
  transform_end(c.mark("end_matrix"));
  transform_end(c.mark("end_animate"));
  light(c.mark("light3"), {.lx = 3, .color = int32_t(0x00001000)});  // alpha 16: transparent
  call32(c.mark("call32"), 0);
  bgl_return(c.mark("return"));
  eof(c.mark("eof"));
  Apply(c, {{"jump", "animate", 2}});
  c.code.put_u32(size_t(c.rel("var_base")) + 2, uint32_t(Dist(c, "var_base", "translation")));
  c.code.put_u32(size_t(c.rel("call32")) + 2, uint32_t(Dist(c, "call32", "return")));
  return c.place(Fs2000Model(c.code));
}

ScanModel Fs2002GmaxModel() {
  CodeMarks c;
  c.mark("start").append(StartCode());
  bgl_begin(c.mark("begin"), 0x800);
  call32(c.mark("call32"), 0);
  texture_list(c.mark("textures"), {{.cat = 1, .texture_size = 1, .name = "SKIN.BMP"}});
  material_list(c.mark("materials"),
                {{.diffuse = {1, 0, 0, 1}, .power = 1}, {.diffuse = {0, 0, 1, 0.5f}}});
  vertex_list(c.mark("vertices"), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  set_material(c.mark("material1"), 0, 0);
  triangle_list(c.mark("triangles"), 0, 4, {{0, 1, 2}, {0, 2, 3}});
  call32(c.mark("child"), 0);
  set_material(c.mark("material2"), 1, -1);
  line_list(c.mark("lines"), 0, 4, {{0, 1}, {1, 2}});
  // Has no set_material of its own and so uses material 1, set before the line list.
  point_list(c.mark("points"), 0, 4, {0, 1, 2});
  bgl_end(c.mark("end"));
  bgl_return(c.mark("return"));
  eof(c.mark("eof"));
  c.code.put_u32(size_t(c.rel("call32")) + 2, uint32_t(Dist(c, "call32", "material2")));
  c.code.put_u32(size_t(c.rel("child")) + 2, uint32_t(Dist(c, "child", "return")));
  return c.place(Fs2002Model(c.code, RiffTool::Gmax));
}

ScanModel Fs2004RecordsModel() {
  CodeMarks c;
  c.mark("start").append(StartCode());
  bgl_begin(c.mark("begin"), 0x900);
  op_0xB1(c.mark("b1"), "wing");
  op_0xBF(c.mark("bf"));
  // op_0xBF writes the opcode alone. None of these words equals 0xB5, the opcode of the vertex
  // list that ends the data.
  c.code.u16(0x0001).u16(0x0203).u16(0x0000);  // its data words
  vertex_list(c.mark("vertices"), {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  op_0xC0(c.mark("c0"), -1);
  op_0xC1(c.mark("c1"), 1, 2, 3, 4);
  op_0xC2(c.mark("c2"), 5, 6, 7);
  material_list(c.mark("materials"), {{.diffuse = {0, 1, 0, 1}}});
  set_material(c.mark("material"), 0, -1);
  triangle_list(c.mark("triangles"), 0, 3, {{0, 1, 2}});
  bgl_end(c.mark("end"));
  eof(c.mark("eof"));
  return c.place(Fs2004GmaxModel(c.code));
}

ScanModel SceneryMarkerModel() {
  CodeMarks c;
  addcat(c.mark("layer_call"), 0, 52);
  jump32(c.mark("jump32"), 0);
  ifin1(c.mark("ifin1"), 0, {0x28C, 0, 10});
  obsolete_81(c.mark("smoothing"), 1);
  bgl_return(c.mark("return"));
  Apply(c, {{"layer_call", "ifin1", 2}, {"ifin1", "return", 2}});
  // The added 2 steps over the return's opcode word, so the jump lands just behind the return,
  // where the area's code ends.
  c.code.put_u32(size_t(c.rel("jump32")) + 2, uint32_t(Dist(c, "jump32", "return") + 2));
  ModelFile file = SceneryFile(c.code);
  // Behind the area's code: a large header whose data would lie far beyond the file opens a
  // block of markers (two passes of an inner, a middle and an outer marker), then the end.
  Bytes& b = file.bytes;
  // Already a file position, as b is the whole file, so it goes into the map after place and gets
  // no code_start added. It marks the large header, not the first marker.
  const int32_t markers = int32_t(b.size());
  // The markers below carry parts of these longs: 0x004A1071 gives 0x1071 and 0x4A, 0xC75FB326
  // gives 0xB326.
  b.u8(0x0C).s32(0x004A1071).s32(int32_t(0xC75FB326)).u8(0x23).s32(0x7FFF0000);
  b.zeros(8);
  for (int pass = 0; pass < 2; ++pass)
    for (uint8_t code : {0x50, 0x51, 0x52}) marker(b, code, 0x1071, 0x4A, 0xB326, -57, 173, 46);
  const int32_t end = int32_t(b.size());
  eof(b);
  ScanModel m = c.place(file);
  m.at["markers"] = markers;
  m.at["eof"] = end;
  return m;
}

ScanModel SceneryLibraryModel() {
  std::vector<LibraryObject> objects(2);
  for (size_t i = 0; i < objects.size(); ++i) {
    LibraryObject& o = objects[i];
    o.guid = {uint32_t(0x11111111 * (i + 1)), 0x22222222, 0x33333333, 0x44444444};
    o.power = 0x0C;
    o.object_size = 100;
    o.object_scale = 65536;
    o.title = i == 0 ? "MAST" : "HANGAR";
    jump(o.code, 8);  // over the colour to the return
    color16(o.code, 0x52, 0x00F0);
    bgl_return(o.code);
  }
  LibraryFile lib = SceneryLibrary(objects);
  // The first jump was written with 8, like the second; its real target is known only after the
  // library is laid out. Adding 4 passes over the second object's own 4-byte jump to its colour.
  const int32_t first_jump = lib.code_at[0], second_color = lib.code_at[1] + 4;
  lib.bytes.put_u16(size_t(first_jump) + 2, uint16_t(second_color - first_jump));
  ScanModel m;
  m.bytes = lib.bytes;
  m.code_start = lib.code_at.front();
  m.code_end = lib.end;
  for (size_t i = 0; i < objects.size(); ++i) {
    std::string n = std::to_string(i + 1);
    m.at["header" + n] = lib.header_at[i];
    m.at["jump" + n] = lib.code_at[i];
    m.at["color" + n] = lib.code_at[i] + 4;
    m.at["return" + n] = lib.code_at[i] + 8;
  }
  m.at["end"] = lib.end;
  return m;
}

}  // namespace zarc::test
