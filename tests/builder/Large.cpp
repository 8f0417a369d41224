/*
 * Generates complete model files in memory, either as classic code at a fixed offset or as a RIFF
 * container, with pseudo-random content that depends only on the options and the seed. Each
 * generator lays down its headers first, then streams records through one writer that leaves
 * zero-filled holes for forward distances. The holes can be filled only after the last label is
 * placed, and the length fields are patched once the file has its final size. Both generators then
 * check the finished bytes for accidental patterns and throw std::logic_error rather than return
 * an ambiguous file. The small, scaled and per-format entry points merely choose options for these
 * two.
 */
#include "builder/Large.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarc::test {
namespace {

// A small deterministic generator, so that every build makes the same files.
class Rng {
 public:
  // The state must not be 0, because shifts and xors would then yield 0 forever. The 32-bit seed
  // changes only the low half of the constant, so the high half stays nonzero for every seed.
  explicit Rng(uint32_t seed) : s_(0x9E3779B97F4A7C15ull ^ seed) {}
  // One xorshift step. The number and order of draws determine the file, so an added, removed or
  // reordered call changes everything generated after it for the same seed.
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return uint32_t(s_ >> 16);
  }
  // n == 0 returns 0 without advancing the state; otherwise the result lies in 0..n-1.
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
  // Both ends are included: range(-2000, 2000) draws below(4001), so 0..4000 is added to -2000.
  int16_t range(int lo, int hi) { return int16_t(lo + int(below(uint32_t(hi - lo + 1)))); }
  // Moves in steps of a hundred-thousandth of the span; the highest draw is 0.99999 of the way to
  // hi.
  float real(float lo, float hi) { return lo + (hi - lo) * float(next() % 100000) / 100000.0f; }

 private:
  uint64_t s_;
};

// BGL code written into a file under construction, with forward labels: a reference is a
// hole in the current record that receives the distance from the record's first byte to the
// label once the label is placed.
class Code {
 public:
  // Keeps a reference to the caller's Bytes, which must outlive this object. Callers may also
  // append to it directly; such bytes simply belong to the record begun last.
  explicit Code(Bytes& b) : b_(b) {}
  Bytes& b() { return b_; }
  size_t pos() const { return b_.size(); }

  // Starts a record: counts it and writes its opcode word.
  Bytes& op(uint16_t opcode) {
    // Taken before the opcode is written, because distances count from the record's first byte.
    rec_ = pos();
    ++records_;
    return b_.u16(opcode);
  }
  // Returns an index into labels_; -1 marks a label that has no position yet.
  int label() {
    labels_.push_back(-1);
    return int(labels_.size()) - 1;
  }
  // Binds the label to the current end of the file, that is, to whatever is written next.
  void place(int l) { labels_[size_t(l)] = int64_t(pos()); }
  void ref16(int l) { hole(l, 2); }
  void ref32(int l) { hole(l, 4); }

  // Fills every hole; a label left unplaced or out of reach is a generator fault.
  void resolve() {
    // Patches in place, so the file size and all recorded positions stay valid. A record at 100
    // with its hole at 102 and its label placed at 400 gets 300 stored at 102.
    for (const Hole& h : holes_) {
      int64_t target = labels_[size_t(h.label)];
      if (target < 0) throw std::logic_error("label never placed");
      int64_t d = target - int64_t(h.rec);
      // Only forward references go through labels; the backward distance to the animation tables
      // is written directly by RiffPart.
      if (d <= 0) throw std::logic_error("label does not lie ahead");
      if (h.width == 2) {
        // The field is a signed 16-bit distance, so 32767 is the furthest reach.
        if (d > 32767) throw std::logic_error("16-bit offset out of reach");
        b_.put_u16(h.at, uint16_t(d));
      } else {
        b_.put_u32(h.at, uint32_t(d));
      }
    }
  }
  uint64_t records() const { return records_; }
  // Counts uses, not labels: two records that refer to one label count as two.
  uint32_t references() const { return uint32_t(holes_.size()); }

 private:
  struct Hole {
    size_t at, rec;
    int width, label;
  };
  void hole(int l, int width) {
    // Uses the record start left by the latest op(), so a reference must be written before the
    // next record begins.
    holes_.push_back({pos(), rec_, width, l});
    if (width == 2) b_.u16(0); else b_.u32(0);
  }
  Bytes& b_;
  size_t rec_ = 0;
  uint64_t records_ = 0;
  std::vector<int64_t> labels_;
  std::vector<Hole> holes_;
};

// Compares exactly four characters, so text must hold at least four. A position whose four bytes
// run past the end of the file counts as no match.
bool SigAt(const Bytes& f, size_t at, const char* text) {
  if (at + 4 > f.size()) return false;
  for (size_t i = 0; i < 4; ++i)
    if (f[at + i] != uint8_t(text[i])) return false;
  return true;
}

// ---- Classic model ------------------------------------------------------------------------

constexpr size_t kFs98Keyword = 0x83C;
constexpr size_t kFs98Start = 0x1204;
// 0x1204 - 8 = 0x11FC: a 32-bit length field in the zero padding, filled in once the code is
// complete.
constexpr size_t kFs98LengthAt = kFs98Start - 8;
constexpr uint32_t kMaxLabels = 16000;  // stays below the scan's label capacity (16383)

// `last` is set for the final point of a list, the one place where the origin has a special
// meaning.
void Vertex16(Bytes& b, Rng& r, bool last) {
  int16_t x = r.range(-2000, 2000), y = r.range(-2000, 2000), z = r.range(-2000, 2000);
  if (last && x == 0 && y == 0 && z == 0) y = 1;  // (0, 0, 0) last would end the object
  b.s16(x).s16(y).s16(z);
}

// Writes one part as a conditional block: a failed test jumps past the block's RETURN to the next
// part. The whole block must fit the 16-bit reach of that jump, so a very large facet count makes
// resolve() throw.
void ClassicPart(Code& c, Rng& r, uint32_t part, uint32_t facets) {
  Bytes& b = c.b();
  int skip = c.label();
  c.op(0x24);  // BGL_IFIN1: the block is drawn in the exterior view only
  c.ref16(skip);
  b.u16(0x7E).s16(0).s16(0);

  // 24 to 40 points; every index written below is drawn under nv, so it refers to a point that
  // exists.
  uint16_t nv = uint16_t(24 + r.below(17));
  c.op(0x1A).u16(0).u16(nv);  // BGL_RESLIST starting a part
  for (uint16_t i = 0; i < nv; ++i) Vertex16(b, r, i + 1 == nv);
  // Parts 3, 11, 19 and so on. The second list starts at index nv, so 30 points become 38 and
  // later indices may reach into both lists.
  if (part % 8 == 3) {  // a continuation list: the part grows
    c.op(0x1A).u16(nv).u16(8);
    for (int i = 0; i < 8; ++i) Vertex16(b, r, i == 7);
    nv = uint16_t(nv + 8);
  }
  c.op(0x2D).s32(int32_t(0xF0000000u | (r.next() & 0xFFFFFF)));  // BGL_SCOLOR24

  // The four facet kinds take turns. Corners of 0x20 and 0x7A take 6 bytes, index plus two texture
  // coordinates; those of the other two take only the 2-byte index.
  static constexpr uint16_t kFacets[4] = {0x3E, 0x2A, 0x20, 0x7A};
  for (uint32_t k = 0; k < facets; ++k) {
    if (k % 10 == 0) c.op(0x52).u16(uint16_t(0xF000 | r.below(256)));  // BGL_NEW_SCOLOR
    uint16_t opcode = kFacets[k % 4];
    uint16_t n = uint16_t(3 + r.below(2));
    c.op(opcode).u16(n).s16(r.range(-16384, 16384)).s16(r.range(-16384, 16384))
        .s16(r.range(-16384, 16384)).s32(int32_t(r.below(100000)));
    for (uint16_t i = 0; i < n; ++i) {
      b.s16(int16_t(r.below(nv)));
      if (opcode == 0x20 || opcode == 0x7A) b.s16(r.range(0, 255)).s16(r.range(0, 255));
    }
  }

  c.op(0x2E).s32(int32_t(0xF0000000u | (r.next() & 0xFFFFFF)));  // BGL_LCOLOR24
  c.op(0x0F).u16(uint16_t(r.below(nv)));                          // BGL_STRRES
  for (int i = 0; i < 4; ++i) c.op(0x10).u16(uint16_t(r.below(nv)));  // BGL_CNTRES
  c.op(0x06);  // BGL_SPNT
  Vertex16(b, r, false);
  c.op(0x07);  // BGL_CPNT
  Vertex16(b, r, false);
  c.op(0x37);  // BGL_POINT
  Vertex16(b, r, false);
  c.op(0x22);  // BGL_RETURN
  c.place(skip);

  // Parts 1, 5, 9 and so on. The jump is 4 bytes and the two skipped NOOPs are 4 more, so the
  // stored distance is 8.
  if (part % 4 == 1) {  // a forward jump over dead code
    int over = c.label();
    c.op(0x0D);
    c.ref16(over);
    c.op(0x02);
    c.op(0x02);
    c.place(over);
  }
}

// ---- RIFF models --------------------------------------------------------------------------

constexpr int16_t kNoTexture = -1;

void Identity3(Bytes& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b.f32(i == j ? 1.0f : 0.0f);
}

// Writes the 72-byte header (2 + 4 + 64 + 2) and 16 bytes a row. Frames spread evenly over 0..200:
// five rows give 0, 50, 100, 150, 200. rows must be at least 2, because rows - 1 is the divisor.
void TranslationTable(Code& c, Rng& r, uint16_t rows) {
  Bytes& b = c.b();
  c.op(0x01).f32(-1.0f);  // frame_previous
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b.f32(i == j ? 1.0f : 0.0f);
  b.u16(rows);
  for (uint16_t k = 0; k < rows; ++k)
    b.f32(200.0f * float(k) / float(rows - 1)).f32(r.real(-1, 1)).f32(r.real(-1, 1))
        .f32(r.real(-1, 1));
}

// Same header and frame spacing as TranslationTable, but with leading word 3 and 20-byte rows; it
// also needs at least two rows.
void RotationTable(Code& c, Rng& r, uint16_t rows) {
  Bytes& b = c.b();
  c.op(0x03).f32(-1.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) b.f32(i == j ? 1.0f : 0.0f);
  b.u16(rows);
  for (uint16_t k = 0; k < rows; ++k)
    b.f32(200.0f * float(k) / float(rows - 1)).f32(r.real(-1, 1)).f32(r.real(-1, 1))
        .f32(r.real(-1, 1)).f32(r.real(-1, 1));
}

// An 8-byte head, then eight floats, 32 bytes, for each vertex.
void VertexList(Code& c, Rng& r, uint16_t n) {
  Bytes& b = c.b();
  c.op(0xB5).u16(n).u32(0);
  for (uint16_t i = 0; i < n; ++i)
    b.f32(r.real(-20, 20)).f32(r.real(-5, 5)).f32(r.real(-20, 20)).f32(r.real(-1, 1))
        .f32(r.real(-1, 1)).f32(r.real(-1, 1)).f32(r.real(0, 1)).f32(r.real(0, 1));
}

// Data words that a 0xBF record is followed by, up to the next vertex list.
void Fs2004Gap(Code& c, Rng& r) {
  c.op(0xBF);
  // Two to five words from 0x0100 to 0x01FF. With a high byte of 1, none of them can equal 0xB5,
  // the opcode that begins the next vertex list.
  uint32_t words = 2 + r.below(4);
  for (uint32_t i = 0; i < words; ++i) c.b().u16(uint16_t(0x0100 + r.below(0x100)));
}

struct RiffObject {
  int32_t table_run = 0;                 // position of the object's table run
  std::vector<int32_t> table_offsets;    // each table's distance from the run's start
  uint16_t vertices = 0, textures = 0, materials = 0;
};

// Writes one part: optional transforms, material, one primitive list, then the matching transform
// ends. It serves both inline parts and subroutine bodies, and k alone decides which features a
// part has.
void RiffPart(Code& c, Rng& r, const RiffLargeOptions& o, const RiffObject& obj, uint32_t k,
              uint16_t dict_entries) {
  Bytes& b = c.b();
  // Every fourth part is animated and every eighth also nests a matrix: part 0 has both, part 4
  // only the animation.
  bool animated = k % 4 == 0 && !obj.table_offsets.empty();
  bool matrix = animated && k % 8 == 0;
  if (animated) {
    c.op(0x89).s32(obj.table_run - int32_t(c.pos()));  // BGL_VAR_BASE32: back to the tables
    // Animated parts walk through the tables in turn: with two tables, parts 0, 4 and 8 use tables
    // 0, 1 and 0.
    int32_t table = obj.table_offsets[(k / 4) % obj.table_offsets.size()];
    // 152 + 2 * i is also how MakeLargeRiffModel numbers its DICT entries; the two formulas must
    // change together.
    c.op(0xAD).s32(0).s32(int32_t(152 + 2 * (k % dict_entries))).s32(0).s32(table)
        .f32(0.0f).f32(1.0f).f32(0.0f);  // BGL_ANIMATE
    if (matrix) {
      c.op(0xAF).f32(r.real(-2, 2)).f32(r.real(-2, 2)).f32(r.real(-2, 2));
      Identity3(b);
    }
  }
  if (o.fs2004) {
    char name[24];
    std::snprintf(name, sizeof name, "part_%05u", unsigned(k % 100000));
    c.op(0xB1).chars(name, 20);
    if (k % 5 == 0) c.op(0xC0).s16(int16_t(k % 100));
  }
  c.op(0xB8).u16(uint16_t(k % obj.materials))
      .s16(k % 3 == 0 ? kNoTexture : int16_t(k % obj.textures));  // BGL_SET_MATERIAL

  // Picks a window of the vertex list with vs + vc <= vertices; the indices below count from vs. A
  // list of 40 gives vc = 40 and vs = 0, a long one a window of 64 to 256.
  uint16_t vc = uint16_t(obj.vertices < 256 ? obj.vertices : 64 + r.below(193));
  uint16_t vs = uint16_t(r.below(uint32_t(obj.vertices - vc) + 1));
  if (k % 50 == 25) {
    uint16_t lines = uint16_t(o.triangles_per_part / 2 + 1);
    c.op(0xBA).u16(vs).u16(vc).u16(uint16_t(2 * lines));
    for (uint16_t i = 0; i < lines; ++i) b.u16(uint16_t(r.below(vc))).u16(uint16_t(r.below(vc)));
  } else if (k % 100 == 51) {
    uint16_t points = uint16_t(o.triangles_per_part / 4 + 1);
    c.op(0xBB).u16(vs).u16(vc).u16(points);
    for (uint16_t i = 0; i < points; ++i) b.u16(uint16_t(r.below(vc)));
  } else {
    // Half to one and a half times the option: 4 gives 2 to 6 triangles, or 6 to 18 indices. The
    // index count is a 16-bit field, so options above 14563 could overflow it.
    uint16_t tris = uint16_t(o.triangles_per_part / 2 + r.below(o.triangles_per_part + 1u));
    if (tris == 0) tris = 1;
    c.op(0xB9).u16(vs).u16(vc).u16(uint16_t(3 * tris));
    for (uint16_t i = 0; i < tris; ++i)
      b.u16(uint16_t(r.below(vc))).u16(uint16_t(r.below(vc))).u16(uint16_t(r.below(vc)));
  }
  if (o.fs2004 && k % 7 == 3)
    c.op(0xC1).u16(uint16_t(k)).u16(1).u16(2).u32(0).u16(3).u16(0);
  if (o.fs2004 && k % 11 == 5)
    c.op(0xC2).u32(0).u16(uint16_t(k)).zeros(6).u16(7).u16(0).u16(9).zeros(6);
  if (animated) {
    // A matrix opened a second transform inside the animation, so it needs an end of its own.
    if (matrix) c.op(0xAE);
    c.op(0xAE);  // BGL_TRANSFORM_END
  }
}

// Writes one object: texture, material and vertex lists, the tables behind a jump, the parts, and
// the subroutines behind another jump. Tables come before the parts because the parts need their
// positions at once.
void RiffObjectCode(Code& c, Rng& r, const RiffLargeOptions& o, LargeModel& m,
                    uint16_t dict_entries) {
  Bytes& b = c.b();
  RiffObject obj;
  // Zero counts become 1, since RiffPart takes remainders by the texture and material counts.
  obj.vertices = o.vertices ? o.vertices : 1;
  obj.textures = o.textures ? o.textures : 1;
  obj.materials = o.materials ? o.materials : 1;

  c.op(0xBC).s32(o.fs2004 ? 0x900 : 0x800);  // BGL_BEGIN
  c.op(0xB7).u16(obj.textures).u32(0);        // BGL_TEXTURE_LIST
  for (uint16_t i = 0; i < obj.textures; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "TEX%05u.BMP", unsigned(i));
    b.s32(i % 4 == 3 ? 2 : 1).s32(-1).u32(0).f32(256.0f).chars(name, 64);
  }
  c.op(0xB6).u16(obj.materials).u32(0);  // BGL_MATERIAL_LIST
  for (uint16_t i = 0; i < obj.materials; ++i) {
    b.f32(r.real(0, 1)).f32(r.real(0, 1)).f32(r.real(0, 1)).f32(i % 9 == 4 ? 0.5f : 1.0f);
    for (int j = 0; j < 12; ++j) b.f32(j % 4 == 3 ? 1.0f : 0.2f);
    b.f32(8.0f);
  }
  if (o.fs2004) Fs2004Gap(c, r);
  VertexList(c, r, obj.vertices);

  int code = c.label();
  // Tables are data inside the code, so execution must step over them; without tables the jump
  // just spans its own 6 bytes.
  c.op(0x88);  // BGL_JUMP32 over the tables
  c.ref32(code);
  obj.table_run = int32_t(c.pos());
  for (uint16_t t = 0; t < o.tables; ++t) {
    obj.table_offsets.push_back(int32_t(c.pos()) - obj.table_run);
    uint16_t rows = uint16_t(3 + r.below(12));
    if (t % 2 == 0) TranslationTable(c, r, rows); else RotationTable(c, r, rows);
  }
  c.place(code);

  std::vector<std::pair<int, uint32_t>> subs;  // label, part
  for (uint32_t k = 0; k < o.parts_per_object; ++k) {
    // A second vertex list halfway through. It has the same length as the first, so the windows
    // chosen by RiffPart fit either one. An object with a single part gets none.
    if (o.fs2004 && k == o.parts_per_object / 2 && k > 0) {
      Fs2004Gap(c, r);
      VertexList(c, r, obj.vertices);
    }
    // Parts 7, 17, 27 and so on move into subroutines; the part number is kept so that the body is
    // written with the same features. The part is counted here, not when its body is written.
    if (k % 10 == 7) {
      int sub = c.label();
      c.op(0x8A);  // BGL_CALL32 to a subroutine after the object's code
      c.ref32(sub);
      subs.push_back({sub, k});
    } else {
      RiffPart(c, r, o, obj, k, dict_entries);
    }
    ++m.parts;
  }
  int end = c.label();
  // Keeps the main flow from running into the subroutine bodies, each of which ends in a RETURN.
  c.op(0x88);
  c.ref32(end);
  for (auto& [sub, k] : subs) {
    c.place(sub);
    RiffPart(c, r, o, obj, k, dict_entries);
    c.op(0x22);  // BGL_RETURN
  }
  c.place(end);
  c.op(0xBD);  // BGL_END
  ++m.objects;
}

}  // namespace

LargeModel MakeLargeClassicFS98(const ClassicLargeOptions& o) {
  LargeModel m;
  Bytes& f = m.file;
  f.at(kFs98Keyword).strz("MDL610.MOD");
  f.at(kFs98Start);
  Code c(f);
  Rng r(o.seed);

  c.op(0x76);  // BGL_BGL
  // Both tests point their failure jump at the record that follows them, so the body is reached
  // either way. The distances are 12 + 10 = 22 and 10.
  int body = c.label();
  c.op(0x3A);  // BGL_VPOSITION
  c.ref16(body);
  f.u16(0).u16(100).u16(0).s16(0);
  c.op(0x34);  // BGL_SUPER_SCALE
  c.ref16(body);
  f.u16(0).u16(100).u16(14);
  c.place(body);

  uint32_t per_object = o.parts_per_object ? o.parts_per_object : 1;
  uint32_t part = 0;
  // Checked between whole parts, so the record count may overshoot the minimum; at least one part
  // is written even for a minimum of 0.
  while (c.records() < o.min_records || part == 0) {
    ClassicPart(c, r, part, o.facets_per_part);
    ++part;
    if (part % per_object == 0) {
      // A two-point list that ends in (0, 0, 0), the very ending Vertex16 avoids in ordinary
      // lists.
      c.op(0x1A).u16(0).u16(2).s16(5).s16(5).s16(5).s16(0).s16(0).s16(0);  // ends the object
      ++m.objects;
    }
  }
  // Five parts at two per object make two closed objects and one open one, so 3 are counted.
  if (part % per_object != 0) ++m.objects;  // the last object stays open to the end
  m.parts = part;

  int tail = c.label();
  c.op(0x0D);  // the furthest jump: every vertex list lies before its target
  c.ref16(tail);
  c.op(0x02);
  c.place(tail);
  c.op(0x22);
  c.op(0x00);  // BGL_EOF as the last word of the range
  // Must come before the signature check, because patched distances are part of the bytes examined
  // there.
  c.resolve();

  m.records = c.records();
  m.labels = c.references();
  if (m.labels > kMaxLabels) throw std::logic_error("classic model holds too many labels");
  m.bgl_start = int32_t(kFs98Start);
  m.bgl_end = int32_t(f.size());
  f.put_u32(kFs98LengthAt, uint32_t(f.size() - kFs98Start));

  // Signatures of other layouts must not appear by chance inside the code.
  static const struct {
    size_t at;
    const char* text;
  } kStray[] = {{0x3030, "MDL2"}, {0x3030, "MDL1"}, {0x318C, "FS2J"}, {0x5000, "RIFF"},
                {0x5000, "MDL2"}};
  for (const auto& s : kStray)
    if (SigAt(f, s.at, s.text)) throw std::logic_error("stray signature in classic model");
  return m;
}

LargeModel MakeLargeRiffModel(const RiffLargeOptions& o) {
  LargeModel m;
  Bytes& f = m.file;
  Rng r(o.seed);

  // MDL_FILE_HEADER: RIFF, MDL8, MDLH and its 32 bytes.
  f.str("RIFF").u32(0).str("MDL8").str("MDLH").u32(32);
  // Eight 4-byte fields fill the declared 32 bytes, so DICT begins at 12 + 8 + 32 = 52. The 4 in
  // 152 + 2 * 4 matches kDict and must follow it.
  f.s32(0).s32(0).s32(25).s32(0).s32(0).s32(152 + 2 * 4).str("FS80").s32(0x800);

  // DICT: four animation parameters.
  constexpr uint16_t kDict = 4;
  f.str("DICT").u32(kDict * 28);
  for (uint16_t i = 0; i < kDict; ++i) {
    f.s32(5).s32(152 + 2 * i).s32(2);
    f.u32(0x0C30F248u + i).u32(0x43AE0F3Cu).u32(0x29CDFA83u).u32(0x3EAA90F7u);
  }
  // BBOX and ISFT: the design tool's texts lie 40 and 52 bytes behind the DICT section.
  if (o.text40.empty()) {
    // Nine floats. The ISFT text then starts 8 + 36 + 8 = 52 bytes after DICT.
    f.str("BBOX").u32(36);
    for (float v : {-20.0f, -5.0f, -20.0f, 20.0f, 5.0f, 20.0f, 0.0f, 0.0f, 0.0f}) f.f32(v);
  } else {
    // Eight floats and 16 bytes of text, which starts 8 + 32 = 40 bytes after DICT.
    f.str("BBOX").u32(48);
    for (float v : {-20.0f, -5.0f, -20.0f, 20.0f, 5.0f, 20.0f, 0.0f, 0.0f}) f.f32(v);
    f.chars(o.text40, 16);
  }
  std::string isft = !o.isft.empty() ? o.isft
                     : o.fs2004      ? "MakeMDL - gmax SDK FS90 exporter"
                                     : "MakeMDL - gmax SDK exporter";
  isft.push_back('\0');
  // Keeps the code at an even distance from DICT: the 32-character default grows to 33 with its
  // terminator and is padded to 34.
  if (isft.size() % 2) isft.push_back('\0');
  f.str("ISFT").u32(uint32_t(isft.size())).str(isft);

  f.str("BGL ").u32(0);
  size_t bgls_length_at = f.size() - 4;
  m.bgl_start = int32_t(f.size());
  Code c(f);

  int start = c.label();
  c.op(0x3A);  // BGL_VPOSITION, followed by the marker
  // The label lies behind the marker, so the distance is 12 + 4 = 16.
  c.ref16(start);
  f.u16(0).u16(0x40).u16(0).s16(0);
  c.op(0x8E).s16(4);  // BGL_VFILE_MARKER
  c.place(start);
  int scale = c.label();
  c.op(0x34);
  c.ref16(scale);
  f.u16(0).u16(0x40).u16(10);
  c.place(scale);

  size_t code_start = f.size();
  // Only whole objects are written, so the size may exceed min_bytes by most of an object; the
  // headers do not count towards it.
  while (f.size() - code_start < o.min_bytes || m.objects == 0)
    RiffObjectCode(c, r, o, m, kDict);
  c.op(0x22);
  c.op(0x00);
  c.resolve();

  m.records = c.records();
  m.labels = c.references();
  if (m.labels > kMaxLabels) throw std::logic_error("RIFF model holds too many labels");
  m.bgl_end = int32_t(f.size());
  f.put_u32(bgls_length_at, uint32_t(f.size() - size_t(m.bgl_start)));
  f.put_u32(4, uint32_t(f.size() - 8));

  // Identification scans for the start of the code in 2-byte steps from the end of the DICT
  // section; nothing before the code may look like its first two records.
  size_t dict_end = 52 + 8 + kDict * 28;
  // Reads up to 13 bytes past p, which may reach into the code but stays in the file, since the
  // two opening records and more follow bgl_start.
  for (size_t p = dict_end; p < size_t(m.bgl_start); p += 2) {
    uint16_t w1 = uint16_t(f[p] | f[p + 1] << 8), w2 = uint16_t(f[p + 2] | f[p + 3] << 8);
    // The opening 0x3A record is 12 bytes long, so the marker's opcode stands 12 bytes after it.
    uint16_t w12 = uint16_t(f[p + 12] | f[p + 13] << 8);
    if ((w1 == 0x76 && w2 == 0x3A) || (w1 == 0x3A && w12 == 0x8E))
      throw std::logic_error("the start pattern appears before the code");
  }
  if ((size_t(m.bgl_start) - dict_end) % 2) throw std::logic_error("code start is odd");
  return m;
}

LargeModel MakeLargeRiffFS2002(size_t min_bytes) {
  RiffLargeOptions o;
  o.min_bytes = min_bytes;
  return MakeLargeRiffModel(o);
}

// Scales the size while limiting the number of parts: parts per object shrink by `fold` and
// triangles per part grow by it. 4 times gives fold 1, 5 times gives 2. times must be at least 1,
// because fold is a divisor.
LargeModel MakeScaledRiffFS2002(unsigned times) {
  RiffLargeOptions o;
  o.min_bytes = size_t(times) * kLargeRiffFS2002Bytes;
  constexpr uint32_t kPartsAtOnce = 12000, kMostParts = 48000;  // 1x; kept below 65535
  const uint32_t fold = (kPartsAtOnce * times + kMostParts - 1) / kMostParts;
  o.parts_per_object /= fold;
  o.triangles_per_part = uint16_t(o.triangles_per_part * fold);
  return MakeLargeRiffModel(o);
}

LargeModel MakeLargeRiffFS2004(size_t min_bytes) {
  RiffLargeOptions o;
  o.min_bytes = min_bytes;
  o.fs2004 = true;
  o.seed = 3;
  return MakeLargeRiffModel(o);
}

LargeModel MakeSmallClassicFS98(uint32_t seed) {
  ClassicLargeOptions o;
  o.min_records = 120;
  o.parts_per_object = 2;
  o.facets_per_part = 6;
  o.seed = seed;
  return MakeLargeClassicFS98(o);
}

// One byte as the minimum yields exactly one object. Its 12 parts include three animated ones (0,
// 4, 8) and one subroutine (7), but end before the first line list at part 25.
RiffLargeOptions SmallRiffOptions(bool fs2004, uint32_t seed) {
  RiffLargeOptions o;
  o.min_bytes = 1;
  o.fs2004 = fs2004;
  o.parts_per_object = 12;
  o.vertices = 40;
  o.textures = 3;
  o.materials = 4;
  o.tables = 2;
  o.triangles_per_part = 4;
  o.seed = seed;
  return o;
}

LargeModel MakeSmallRiffFS2002(uint32_t seed) {
  return MakeLargeRiffModel(SmallRiffOptions(false, seed));
}
LargeModel MakeSmallRiffFS2004(uint32_t seed) {
  return MakeLargeRiffModel(SmallRiffOptions(true, seed));
}

}  // namespace zarc::test
