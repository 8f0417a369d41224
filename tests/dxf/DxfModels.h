// Small models for the DXF tests, composed with the byte builder, and the DXF text they imply.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/Systems.h"
#include "builder/Builder.h"
#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "builder/Riff.h"

namespace zarc::test {

// Points the 16-bit offset field at `field` of the record at `record` to `target`.
inline void AimAt(Bytes& b, size_t record, size_t field, size_t target) {
  b.put_u16(record + field, uint16_t(int16_t(int64_t(target) - int64_t(record))));
}

// ARGB as the classic records store it: red in bits 0-7, alpha 8-15, green 16-23, blue 24-31.
inline int32_t Argb(int a, int r, int g, int b) { return int32_t(r | a << 8 | g << 16 | b << 24); }

inline material_row Opaque(float r, float g, float b, float a = 1) {
  material_row m;
  m.diffuse = {r, g, b, a};
  m.ambient = {r, g, b, 1};
  m.emissive = {0.25f, 0, 0, 1};
  return m;
}

// An FS2002 gmax model: the start records aimed at a final RETURN around body.
inline Bytes Fs2002With(const std::function<void(Bytes&)>& body) {
  Bytes c;
  const size_t vpos = c.size();
  vposition(c, 0, 0, 20, 0, 0);
  const size_t marker = vfile_marker(c, 0);
  body(c);
  const size_t ret = c.size();
  bgl_return(c);
  AimAt(c, vpos, 2, ret);
  AimAt(c, marker, 2, ret);
  return Fs2002Model(c, RiffTool::Gmax).bytes;
}

// Classic code: BGL_BGL and a BGL_VPOSITION aimed at the end, the parts, and a jump to the
// end (so that every vertex list before it opens a part), then a RETURN.
inline Bytes ClassicCode(const std::function<void(Bytes&)>& parts) {
  Bytes c;
  opcode_only(c, 0x76);
  const size_t vpos = c.size();
  vposition(c, 0, 0, 50, 0, 0);
  parts(c);
  const size_t skip = c.size();
  jump(c, 0);
  const size_t end = c.size();
  bgl_return(c);
  AimAt(c, vpos, 2, end);
  AimAt(c, skip, 2, end);
  return c;
}
inline Bytes Fs98With(const std::function<void(Bytes&)>& parts) {
  return Fs98Model(ClassicCode(parts)).bytes;
}
inline Bytes Fs2000With(const std::function<void(Bytes&)>& parts) {
  return Fs2000Model(ClassicCode(parts)).bytes;
}

// An FS98 model of three classic parts: a red four-cornered facet, a blue pair of lines, and a
// dot in a colour that is not opaque.
inline Bytes ClassicFacetLinesAndDot() {
  return Fs98With([](Bytes& c) {
    reslist(c, 0, {{0, 5, 0}, {20, 5, 0}, {20, 5, 30}, {0, 5, 30}});
    color24(c, 0x2D, Argb(255, 255, 0, 0));
    facet(c, {0, 32767, 0, 1}, {0, 1, 2, 3});
    reslist(c, 0, {{0, 0, 0}, {0, 40, 0}, {10, 40, 0}});
    color24(c, 0x2E, Argb(255, 0, 0, 255));
    strres(c, 0);
    cntres(c, 1);
    cntres(c, 2);
    reslist(c, 0, {{1, 1, 1}});
    color24(c, 0x2D, Argb(100, 0, 255, 0));  // not opaque: the transparent colour
    point(c, {32767, 0, -32767});
  });
}

// The lines of a drawing, composed the way the writer lays them out.
struct DxfLines {
  std::vector<std::string> lines;
  DxfLines& add(std::initializer_list<std::string> l) {
    lines.insert(lines.end(), l);
    return *this;
  }
  static std::string Int(int v) { return "    " + std::to_string(v); }
  static std::string R(float v) { return RealStr(v); }
  // The header with one layer per colour.
  DxfLines& header(const std::string& version, const std::vector<int>& colours) {
    add({"999", "ASCII drawing interchange file created by ZARC Version Beta117", "999", version,
         "999", "Copyright (c) the ZARC authors"});
    add({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC"});
    add({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70",
         Int(int(colours.size()))});
    for (size_t q = 1; q <= colours.size(); ++q)
      add({"  0", "LAYER", "  2", part_name(uint16_t(q)), " 70", Int(64), " 62", Int(colours[q - 1]),
           "  6", "CONTINUOUS"});
    add({"  0", "ENDTAB", "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"});
    return add({"  0", "SECTION", "  2", "ENTITIES"});
  }
  struct P {
    float x, y, z;  // as written: groups 1n, 2n, 3n
  };
  DxfLines& corner(int n, P p) {
    const std::string d = std::to_string(n);
    return add({" 1" + d, R(p.x), " 2" + d, R(p.y), " 3" + d, R(p.z)});
  }
  DxfLines& face(uint16_t part, P a, P b, P c, P d) {
    add({"  0", "3DFACE", "  8", part_name(part)});
    return corner(0, a).corner(1, b).corner(2, c).corner(3, d);
  }
  DxfLines& line(uint16_t part, P a, P b) {
    add({"  0", "LINE", "  8", part_name(part)});
    return corner(0, a).corner(1, b);
  }
  DxfLines& point(uint16_t part, int number, P a) {
    add({"  0", "POINT", "  8", part_name(part), "  5", "    2" + std::to_string(number - 1)});
    return corner(0, a);
  }
  DxfLines& fan(uint16_t part, const std::vector<P>& vertices) {
    add({"  0", "POLYLINE", "  8", part_name(part), " 66", Int(1), " 10", R(0), " 20", R(0), " 30",
         R(0), " 70", Int(9)});
    for (const P& v : vertices) {
      add({"  0", "VERTEX", "  8", part_name(part)});
      corner(0, v).add({" 70", Int(32)});
    }
    return add({"  0", "SEQEND"});
  }
  DxfLines& end() { return add({"  0", "ENDSEC", "  0", "EOF"}); }
};

}  // namespace zarc::test
