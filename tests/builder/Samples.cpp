/*
 * Composes the example models in memory. A code block is appended record by record with zero in
 * its forward offsets, because the targets are not written yet; once they are, Aim fills the
 * offsets in, and a wrapper such as RiffModel or Fs98Model puts the file structure around the
 * finished code. These offsets are distances inside the code, so wrapping does not disturb them.
 * AllSamples pairs the resulting bytes with file names and descriptions.
 */
#include "builder/Samples.h"

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "builder/Riff.h"

namespace zarc::test {
namespace {

// Points a 16-bit offset field at `field` of the record at `record` to `target`.
void Aim(Bytes& b, size_t record, size_t field, size_t target) {
  // The distance counts from the start of the record, not from the field: a record at 10 aimed at
  // 50 stores 40. Backward targets are stored in two's complement; a distance outside the int16
  // range would be cut to its low 16 bits without notice.
  b.put_u16(record + field, uint16_t(int16_t(int64_t(target) - int64_t(record))));
}

material_row Material(float r, float g, float bl) {
  material_row m;
  m.diffuse = {r, g, bl, 1.0f};
  m.ambient = {r, g, bl, 1.0f};
  m.specular = {0, 0, 0, 1.0f};
  m.emissive = {0, 0, 0, 1.0f};
  m.power = 0;
  return m;
}

// A 10 m square in the ground plane, drawn from above in red with a texture and from below
// in blue without one.
Bytes SquareCode(int32_t version) {
  Bytes c;
  const size_t vpos = c.size();
  vposition(c, 0, 0, 20, 0, 0);
  const size_t marker = vfile_marker(c, 0);
  bgl_begin(c, version);
  texture_list(c, {{.cat = 1, .color = -1, .reserved = {}, .texture_size = 1.0f,
                    .name = "SAMPLE.BMP"}});
  material_list(c, {Material(0.8f, 0.1f, 0.1f), Material(0.1f, 0.2f, 0.8f)});
  vertex_list(c, {{-5, 0, -5, 0, 1, 0, 0, 0},
                  {5, 0, -5, 0, 1, 0, 1, 0},
                  {5, 0, 5, 0, 1, 0, 1, 1},
                  {-5, 0, 5, 0, 1, 0, 0, 1}});
  set_material(c, 0, 0);
  triangle_list(c, 0, 4, {{0, 1, 2}, {0, 2, 3}});
  set_material(c, 1, -1);
  // The same vertices in reverse order, {0, 1, 2} becoming {2, 1, 0}, so these triangles face the
  // other way.
  triangle_list(c, 0, 4, {{2, 1, 0}, {3, 2, 0}});
  bgl_end(c);
  // Taken before the return is appended, so both offsets land on the BGL_RETURN itself.
  const size_t ret = c.size();
  bgl_return(c);
  Aim(c, vpos, 2, ret);
  Aim(c, marker, 2, ret);
  return c;
}

RiffParts GmaxParts(std::string_view tool_text) {
  RiffParts p;
  p.tool = RiffTool::Gmax;
  p.tool_text = std::string(tool_text);
  p.size_radius = 8;
  // The parameters lie back to back: 0x98 + 4 gives 0x9C, and 0x9C + 4 gives 0xA0.
  p.dict = {
      {1, 0x98, 4, GuidBytes("{2A09AF32-34E5-11D3-A479-00105A24D108}")},  // l_gear
      {1, 0x9C, 4, GuidBytes("{BA9EBED0-34E5-11D3-A479-00105A24D108}")},  // r_gear
      {4, 0xA0, 2, GuidBytes("{EEDA0F04-3CAB-44C8-8AB2-90611C419E3A}")},  // prop_rpm0
  };
  return p;
}

}  // namespace

Bytes Gmax2002Sample() { return RiffModel(SquareCode(0x800), GmaxParts(kGmaxText)).bytes; }

Bytes Gmax2004Sample() { return RiffModel(SquareCode(0x900), GmaxParts(kGmax2004Text)).bytes; }

Bytes Fs98Sample() {
  const FacetPlane up{0, 32767, 0, 0};
  Bytes c;
  opcode_only(c, 0x76);  // BGL_BGL
  const size_t vpos = c.size();
  vposition(c, 0, 0, 50, 0, 0);
  const size_t lod = c.size();
  ifsizev(c, 0, 50, 30);  // the small version below 30 pixels
  // Large: a square plate and a mast drawn as a line.
  reslist(c, 0, {{-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500}});
  color24(c, 0x2D, 0x00C02020);
  facet(c, up, {0, 1, 2, 3});
  color24(c, 0x2E, 0x00FFFFFF);
  // Refills the points from index 0, so the plate's facet has to come before this list.
  reslist(c, 0, {{0, 10, 0}, {0, 800, 0}});
  strres(c, 0);
  cntres(c, 1);
  const size_t skip = c.size();
  jump(c, 0);
  // Small: one triangle.
  const size_t small = c.size();
  reslist(c, 0, {{-500, 0, -500}, {500, 0, -500}, {0, 0, 500}});
  color24(c, 0x2D, 0x00C02020);
  facet(c, up, {0, 1, 2});
  const size_t end = c.size();
  bgl_return(c);
  Aim(c, vpos, 2, end);
  Aim(c, lod, 2, small);
  Aim(c, skip, 2, end);
  return Fs98Model(c).bytes;
}

Bytes LibrarySample() {
  LibraryObject hangar;
  hangar.guid = {0x5A415243, 0x11D3A479, 0x00105A24, 0xD1080001};
  hangar.object_size = 60;
  hangar.object_scale = 65536;
  hangar.title = "Sample hangar";
  {
    Bytes& c = hangar.code;
    reslist(c, 0, {{-30, 0, -20}, {30, 0, -20}, {30, 20, 0}, {-30, 20, 0}});
    color24(c, 0x2D, 0x00808080);
    // The plate rises 20 over a depth of 20, so its normal leans 45 degrees: 32767 / sqrt(2) =
    // 23170 up and as much towards negative z.
    facet(c, {0, 23170, -23170, 0}, {0, 1, 2, 3});
    bgl_return(c);
  }
  LibraryObject mast;
  mast.guid = {0x5A415243, 0x11D3A479, 0x00105A24, 0xD1080002};
  mast.object_size = 40;
  mast.object_scale = 65536;
  mast.title = "Sample mast";
  {
    Bytes& c = mast.code;
    reslist(c, 0, {{0, 1, 0}, {0, 40, 0}});
    color24(c, 0x2E, 0x00FF4040);
    strres(c, 0);
    cntres(c, 1);
    bgl_return(c);
  }
  return SceneryLibrary({mast, hangar}).bytes;
}

// zarc_make_examples cuts the last four characters off a name to form the .GLB name, so each name
// needs a three-letter extension and a stem of its own.
std::vector<Sample> AllSamples() {
  return {
      {"GMAX2002.MDL", "FS2002 model made with gmax: DICT, texture, material and vertex lists, two draw lists",
       Gmax2002Sample()},
      {"GMAX2004.MDL", "the same square as an FS2004 gmax model", Gmax2004Sample()},
      {"FS98.MDL", "FS98 model in the stock layout: vertex lists, facets, a line, two detail levels",
       Fs98Sample()},
      {"LIBRARY.BGL", "scenery library with two library objects", LibrarySample()},
  };
}

}  // namespace zarc::test
