#include "dxf/BGLDxf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "base/BGLCode.h"
#include "base/Systems.h"
#include "config/BGLINI.h"
#include "ident/BGLVers.h"
#include "scan/BGLPartLists.h"

namespace zarc {

// ---- Text ---------------------------------------------------------------------------------------

void Append_DXF_Real(std::string& out, float x) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const int width = FormatWidth(), decimals = FormatDecimals();
  // x is a 32-bit float: times a power of ten up to 1e9 it is exact in a double, so the
  // nearest number of `decimals` digits (halves away from zero) comes from whole arithmetic.
  const double scaled = std::fabs(double(x)) * (decimals < 10 ? kPow10[decimals] : 0);
  if (decimals >= 10 || !std::isfinite(x) || !(scaled < 9.0e15)) {
    out += RealStr(x);
    return;
  }
  double whole = std::floor(scaled);
  if (scaled - whole >= 0.5) whole += 1;
  char digits[40];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, uint64_t(whole));
  (void)ec;
  int n = int(end - digits);
  char text[64];
  int len = 0;
  if (std::signbit(x) && whole != 0) text[len++] = '-';
  const int before = n > decimals ? n - decimals : 0;  // digits before the point
  if (before == 0) {
    text[len++] = '0';
  } else {
    std::copy(digits, digits + before, text + len);
    len += before;
  }
  if (decimals > 0) {
    text[len++] = '.';
    for (int z = n; z < decimals; ++z) text[len++] = '0';  // leading zeros of the fraction
    const int from = before;
    std::copy(digits + from, digits + n, text + len);
    len += n - from;
  }
  if (len < width) out.append(size_t(width - len), ' ');
  out.append(text, size_t(len));
}

namespace {

void Int_Line(std::string& out, uint32_t v) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  (void)ec;
  out += "    ";
  out.append(digits, end);
  out += '\n';
}

// A generated name ("Part", "Model" and the number - 1 in six or more digits, as part_name
// and model_name form it) written into buf without allocating; returns its length.
size_t Name(char* buf, std::string_view prefix, uint32_t n) {
  std::copy(prefix.begin(), prefix.end(), buf);
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, (n > 0 ? n : 1) - 1);
  (void)ec;
  const size_t len = size_t(end - digits);
  size_t at = prefix.size();
  for (size_t z = len; z < 6; ++z) buf[at++] = '0';
  std::copy(digits, end, buf + at);
  return at + len;
}

// text appended to the n characters of buf; returns the new length.
size_t Append(char* buf, size_t n, std::string_view text) {
  std::copy(text.begin(), text.end(), buf + n);
  return n + text.size();
}

void Lines(TextFile& file, std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) file.WriteLn(l);
}

// ---- Entities -----------------------------------------------------------------------------------

// Writes the entities of one part into a buffer, placed and in the drawing's axes.
class PartWriter {
 public:
  PartWriter(std::string& out, std::vector<size_t>& layer_at, const GeomPart& part,
             uint32_t& point_number)
      : out_(out), part_(part), point_number_(point_number), layer_at_(layer_at) {
    layer_at_.clear();
    layer_length_ = Name(layer_, "Part", part.number);
    const GeomPlacement& p = part.placement;
    // The rotation row is added to the translation row as the placement stores it.
    sx_ = (long double)p.ax + f32(p.ttx + p.rtx) + p.matrix.tx;
    sy_ = (long double)p.ay + f32(p.tty + p.rty) + p.matrix.ty;
    sz_ = (long double)p.az + f32(p.ttz + p.rtz) + p.matrix.tz;
    const long double m = Run().mdl_index;
    ox_ = m * mdl_ini().mdl_offset_x;
    oy_ = m * mdl_ini().mdl_offset_y;
    oz_ = m * mdl_ini().mdl_offset_z;
    yz_ = Run().YZExchange;
  }

  bool repaired() const { return repaired_; }
  // Where the layer names stand in the buffer, for the split files.
  const std::vector<size_t>& layer_positions() const { return layer_at_; }

  void Put_DXF_DRAW_TRIANGLE_LIST(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_TRIANGLE_LIST& list);
  void Put_DXF_DRAW_LINE_LIST(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_LINE_LIST& list);
  void Put_DXF_DRAW_P_LIST(const std::vector<point_rec>& points, size_t count);
  void Put_DXF_DRAW_POINT_LIST(const BGL_VERTEX_LIST& vertices, uint16_t vertex_start,
                     const std::vector<u16>& indexes);

 private:
  void Entity(std::string_view name) {
    out_ += "  0\n";
    out_ += name;
    out_ += "\n  8\n";
    layer_at_.push_back(out_.size());
    out_.append(layer_, layer_length_);
    out_ += '\n';
  }
  void Real_Line(char code, int corner, float v) {
    out_ += ' ';
    out_ += code;
    out_ += char('0' + corner);
    out_ += '\n';
    Append_DXF_Real(out_, v);
    out_ += '\n';
  }
  // Corner `corner` (0-based) at the position p of the part's frame: rotated vertices and
  // points alike get the offset of the placement and of the model.
  void Corner(int corner, const point_rec& p) {
    const long double x = sx_ + p.x + ox_;
    long double y, z;
    if (yz_) {
      y = sy_ + p.y + oy_;
      z = -(sz_ + p.z) + oz_;
    } else {
      y = sz_ + p.z + oz_;
      z = sy_ + p.y + oy_;
    }
    Real_Line('1', corner, f32(x));
    Real_Line('2', corner, f32(y));
    Real_Line('3', corner, f32(z));
  }
  point_rec Rotated(const vertex_rec& v) const {
    const vertex_rec r = Rotate_Vertex(part_.placement, v);
    return {r.x, r.y, r.z};
  }
  template <size_t N>
  bool Repair(const BGL_VERTEX_LIST& vertices, uint32_t start, std::array<u16, N>& c) {
    return Geom_Repair(vertices, start, c, repaired_);
  }

  std::string& out_;
  const GeomPart& part_;
  uint32_t& point_number_;
  char layer_[24] = {};
  size_t layer_length_ = 0;
  std::vector<size_t>& layer_at_;
  long double sx_ = 0, sy_ = 0, sz_ = 0, ox_ = 0, oy_ = 0, oz_ = 0;
  bool yz_ = false;
  bool repaired_ = false;
};

void PartWriter::Put_DXF_DRAW_TRIANGLE_LIST(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_TRIANGLE_LIST& list) {
  const std::vector<index>& t = list.indexes;
  const size_t count = std::min<size_t>(list.index_count / 3u, t.size());
  const uint32_t start = list.vertex_start;
  // Every triangle is a face, two neighbours that share an edge the other way round one
  // quad: a fan is drawn as faces too (as an outline it would lose its surface, and the fans
  // of two polygons that begin at the same corner would run into each other).
  // A triangle of one corner three times has no face: it marks a point (as the lights of
  // a row are drawn), written as one, once for each place of the list.
  auto collapsed = [](const index& a) { return a.p1 == a.p2 && a.p2 == a.p3; };
  std::vector<point_rec> points;
  size_t k = 0;
  while (k < count) {
    if (collapsed(t[k])) {
      std::array<u16, 1> c = {t[k].p1};
      if (Repair(vertices, start, c)) {
        const point_rec p = Rotated(*Geom_Vertex(vertices, start, c[0]));
        const bool again = std::any_of(points.begin(), points.end(), [&](const point_rec& q) {
          return q.x == p.x && q.y == p.y && q.z == p.z;
        });
        if (!again) points.push_back(p);
      }
      ++k;
      continue;
    }
    const index& a = t[k];
    std::array<u16, 4> c = {a.p1, a.p2, a.p3, a.p3};
    size_t used = 0;
    if (k + 1 < count) {
      const index& b = t[k + 1];
      const u16 i1 = a.p1, i2 = a.p2, i3 = a.p3, j1 = b.p1, j2 = b.p2, j3 = b.p3;
      const bool reversed = j1 == i3 && j2 == i2 && j3 == i1;
      const bool same = j1 == i1 && j2 == i2 && j3 == i3;
      if (!reversed && !same) {
        // A shared edge run the other way round: the quad of the two triangles.
        const struct {
          bool match;
          std::array<u16, 4> quad;
        } tests[] = {
            {j1 == i1 && j2 == i3, {i1, i2, i3, j3}}, {j1 == i3 && j3 == i1, {i1, i2, i3, j2}},
            {j2 == i1 && j3 == i3, {i1, i2, i3, j1}}, {j1 == i2 && j3 == i3, {i1, i2, j2, j3}},
            {j2 == i3 && j3 == i2, {i1, i2, j1, j2}}, {j1 == i3 && j2 == i2, {i1, i2, j3, j1}},
        };
        for (const auto& test : tests) {
          const auto& q = test.quad;
          const bool distinct = q[0] != q[1] && q[0] != q[2] && q[0] != q[3] && q[1] != q[2] &&
                                q[1] != q[3] && q[2] != q[3];
          if (test.match && distinct) {
            c = q;
            used = 1;
            break;
          }
        }
      }
    }
    if (Repair(vertices, start, c)) {
      Entity("3DFACE");
      for (int i = 0; i < 4; ++i) Corner(i, Rotated(*Geom_Vertex(vertices, start, c[size_t(i)])));
    }
    k += 1 + used;
  }
  Put_DXF_DRAW_P_LIST(points, points.size());
}

void PartWriter::Put_DXF_DRAW_LINE_LIST(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_LINE_LIST& list) {
  const size_t count = std::min<size_t>(list.index_count / 2u, list.lindexes.size());
  for (size_t k = 0; k < count; ++k) {
    std::array<u16, 2> c = {list.lindexes[k].P1, list.lindexes[k].P2};
    if (!Repair(vertices, list.vertex_start, c)) continue;
    Entity("LINE");
    for (int i = 0; i < 2; ++i)
      Corner(i, Rotated(*Geom_Vertex(vertices, list.vertex_start, c[size_t(i)])));
  }
}

void PartWriter::Put_DXF_DRAW_P_LIST(const std::vector<point_rec>& points, size_t count) {
  count = std::min(count, points.size());
  for (size_t i = 0; i < count; ++i) {
    Entity("POINT");
    // The handle counts the points of the whole file, so that every handle is its own.
    out_ += "  5\n    2";
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, point_number_++);
    (void)ec;
    out_.append(digits, end);
    out_ += '\n';
    Corner(0, points[i]);
  }
}

// The points of an FS2002 point list: vertices of the object's list, offset like points.
void PartWriter::Put_DXF_DRAW_POINT_LIST(const BGL_VERTEX_LIST& vertices, uint16_t vertex_start,
                               const std::vector<u16>& indexes) {
  std::vector<point_rec> points;
  points.reserve(indexes.size());
  for (u16 i : indexes) {
    if (const vertex_rec* v = Geom_Vertex(vertices, vertex_start, i)) {
      points.push_back({v->x, v->y, v->z});
    } else {
      repaired_ = true;  // a point outside the list is left out
    }
  }
  Put_DXF_DRAW_P_LIST(points, points.size());
}

// ---- The export ---------------------------------------------------------------------------------

struct SplitFile {
  std::string path;
  TextFile file;
};

class DxfSink : public GeomSink {
 public:
  DxfSink(TextFile& main, std::vector<std::unique_ptr<SplitFile>>& splits, uint16_t limit)
      : main_(main), splits_(splits), limit_(limit) {}

  // The drawing shows the default view: each part where the flow draws it there, once per
  // placement; the other branches are the glTF file's.
  bool Draws(const GeomPart& g) const override { return g.In_Default_Scene(); }

  void Part(const GeomObject& o, const GeomPart& g) override {
    const bool drawn = g.In_Default_Scene();
    if (g.instance > 0 && !drawn) return;
    // A part outside the default view keeps its layer, empty.
    buffer_.clear();
    layer_at_.clear();
    bool repaired = false;
    if (drawn) {
      PartWriter w(buffer_, layer_at_, g, point_number_);
      Put_Entities(o, g, w);
      repaired = w.repaired();
      main_.Write(buffer_);
    }
    if (g.instance > 0) {
      Spilt_DXF_Part(g.number, layer_at_);
      return;
    }
    ++part_count_;
    char line[64];
    if (repaired) {
      size_t n = Name(line, "Part", g.number);
      n = Append(line, n, " fixed.\n");
      Write(std::string_view(line, n));
    }
    size_t n = Name(line, "Model", g.object);
    n = Append(line, n, "/ ");
    n += Name(line + n, "Part", g.part);
    n = Append(line, n, " exported.\n");
    Write(std::string_view(line, n));
    Spilt_DXF_Part(g.number, layer_at_);
  }

  void Put_Entities(const GeomObject& o, const GeomPart& g, PartWriter& w) {
    if (g.triangles.opcode != 0) w.Put_DXF_DRAW_TRIANGLE_LIST(o.vertices, g.triangles);
    if (g.lines.opcode != 0) w.Put_DXF_DRAW_LINE_LIST(o.vertices, g.lines);
    if (g.point_head.opcode != 0)
      w.Put_DXF_DRAW_POINT_LIST(o.vertices, g.point_head.vertex_start, g.point_indexes);
    if (g.draw_type == obj_triangle && !g.classic_triangles.indexes.empty())
      w.Put_DXF_DRAW_TRIANGLE_LIST(g.classic_vertices, g.classic_triangles);
    if (g.draw_type == obj_line && !g.classic_lines.lindexes.empty())
      w.Put_DXF_DRAW_LINE_LIST(g.classic_vertices, g.classic_lines);
    if (g.draw_type == obj_point && g.classic_points.index_count > 0)
      w.Put_DXF_DRAW_P_LIST(g.classic_points.points, g.classic_points.index_count);
  }

  uint16_t part_count() const { return part_count_; }
  const std::vector<std::string>& moves() const { return moves_; }

 private:
  // Copies the entities of global part j into the split file its number falls in, with the
  // layer named by the part's number within that file.
  void Spilt_DXF_Part(uint16_t j, const std::vector<size_t>& layer_at) {
    if (splits_.empty()) return;
    const size_t f = size_t(j - 1) / limit_;
    const uint16_t local = uint16_t((j - 1) % limit_ + 1);
    if (f >= splits_.size()) return;
    const std::string name = part_name(local);
    for (size_t at : layer_at) buffer_.replace(at, name.size(), name);
    splits_[f]->file.Write(buffer_);
    moves_.push_back("Spilt " + Run().DxfPath + ": " + part_name(j) + " to " + splits_[f]->path +
                     ": " + name);
  }

  TextFile& main_;
  std::vector<std::unique_ptr<SplitFile>>& splits_;
  uint16_t limit_;
  std::string buffer_;
  std::vector<size_t> layer_at_;
  uint32_t point_number_ = 0;
  uint16_t part_count_ = 0;
  std::vector<std::string> moves_;
};

}  // namespace

void Put_DXF_Header(TextFile& file, const BOF_regs& bof, uint16_t file_index,
                    uint16_t layer_count, uint16_t limit) {
  const mdl_registers& regs = mdl_regs();
  Lines(file, {"999", "ASCII drawing interchange file created by " + std::string(program_version_str),
               "999", mdl_version(regs.FSVer, regs.DSVer), "999", copyright_str});
  Lines(file, {"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC"});
  Lines(file, {"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70"});
  std::string text;
  text.reserve(size_t(layer_count) * 64 + 16);  // a layer takes 61 characters or so
  Int_Line(text, layer_count);
  // The colours of the global parts first .. first + layer_count - 1, objects in order.
  const uint32_t first = uint32_t(file_index - 1) * limit + 1;
  uint16_t object = 0, part = 0;
  Get_BGL_OBJECT_Index(bof, first, object, part);
  for (uint16_t q = 1; q <= layer_count; ++q) {
    while (object > 0 && object <= bof.BOF.size() && part > BOF_Part_Count(bof, object)) {
      ++object;
      part = 1;
    }
    const BGL_PART_FPos* p = BOF_Part(bof, object, part++);
    char name[24];
    text += "  0\nLAYER\n  2\n";
    text.append(name, Name(name, "Part", q));
    text += "\n 70\n";
    Int_Line(text, 64);
    text += " 62\n";
    Int_Line(text, p != nullptr ? p->Color : 0);
    text += "  6\nCONTINUOUS\n";
  }
  file.Write(text);
  Lines(file, {"  0", "ENDTAB", "  0", "ENDSEC"});
  Lines(file, {"  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"});
  Lines(file, {"  0", "SECTION", "  2", "ENTITIES"});
}

void Put_DXF_EndSec(TextFile& file) { Lines(file, {"  0", "ENDSEC", "  0", "EOF"}); }

uint16_t DXF_Split_Limit(uint16_t part_count, uint16_t spilt_count) {
  uint32_t limit = spilt_count == 0 ? dxf_default_split : spilt_count;
  const uint32_t least = (uint32_t(part_count) + dxf_max_split_files - 1) / dxf_max_split_files;
  return uint16_t(std::max(limit, least));
}

void OBJECT_DXF_Output(BOF_regs& bof, uint16_t& part_count, uint16_t& spilt_count) {
  RunState& run = Run();
  part_count = 0;
  // A drawing of nothing is refused as the glTF file is: no file (an earlier one stays). The
  // run's status stays as it is: a file without code has said so already.
  if (bof.object_count == 0) {
    WriteLn(run.DxfPath + " not written: the model has no drawable part.");
    return;
  }
  TextFile main;
  main.Create(run.DxfPath);
  const uint16_t total = BGL_PART_Count(bof);
  Put_DXF_Header(main, bof, 1, total);

  // The split files are filled part by part beside the main file: each part's entities go to
  // the file its number falls in, with the layer names counted within that file.
  std::vector<std::unique_ptr<SplitFile>> splits;
  uint16_t limit = dxf_default_split;
  if (spilt_count != dxf_no_split && total > 0) {
    limit = DXF_Split_Limit(total, spilt_count);
    const int files = (total + limit - 1) / limit;
    for (int f = 1; f <= files; ++f) {
      auto s = std::make_unique<SplitFile>();
      s->path = FIndex(run.DxfPath, f);
      s->file.Create(s->path);
      const uint16_t n = uint16_t(std::min<int>(total - limit * (f - 1), limit));
      Put_DXF_Header(s->file, bof, uint16_t(f), n, limit);
      splits.push_back(std::move(s));
    }
  }

  DxfSink sink(main, splits, limit);
  Walk_Model_Geometry(run.MdlPath, bof, sink);
  part_count = sink.part_count();
  Put_DXF_EndSec(main);
  main.Close();
  for (const std::string& line : sink.moves()) WriteLn(line);
  for (auto& s : splits) {
    Put_DXF_EndSec(s->file);
    s->file.Close();
  }
}

}  // namespace zarc
