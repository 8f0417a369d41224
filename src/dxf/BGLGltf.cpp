#include "dxf/BGLGltf.h"

#include <rapidjson/internal/dtoa.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <limits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "config/BGLINI.h"
#include "dxf/BGLScene.h"
#include "ident/BGLVers.h"
#include "scan/BGLGeom.h"

namespace zarc {
namespace {

constexpr uint32_t kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr uint32_t kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr uint32_t kPoints = 0, kLines = 1, kTriangles = 4;
constexpr uint32_t kMagic = 0x46546C67, kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;

size_t& Hold_Megabytes() {
  static size_t megabytes = 16;
  return megabytes;
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// ---- Placement ----------------------------------------------------------------------------------

// The part's matrix as a rotation of the glTF frame. q turns row vectors of the simulator's
// axes (v' = v q), so the column-vector matrix is q transposed; mirroring x negates row 0 and
// column 0 but their corner. False when q is no proper rotation (scaled, sheared, mirrored or
// unreadable): the writer then turns the part's vertices itself.
bool Rotation_Of(const matrix& q, std::array<double, 4>& quat) {
  double m[3][3];
  static constexpr double s[3] = {-1, 1, 1};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double v = q[size_t(c)][size_t(r)];
      if (!std::isfinite(v)) return false;
      m[r][c] = s[r] * s[c] * v;
    }
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      const double dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-3) return false;
    }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det <= 0) return false;
  double x, y, z, w;
  const double tr = m[0][0] + m[1][1] + m[2][2];
  if (tr > 0) {
    const double k = std::sqrt(tr + 1.0) * 2;
    w = 0.25 * k, x = (m[2][1] - m[1][2]) / k, y = (m[0][2] - m[2][0]) / k;
    z = (m[1][0] - m[0][1]) / k;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double k = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
    w = (m[2][1] - m[1][2]) / k, x = 0.25 * k, y = (m[0][1] + m[1][0]) / k;
    z = (m[0][2] + m[2][0]) / k;
  } else if (m[1][1] > m[2][2]) {
    const double k = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
    w = (m[0][2] - m[2][0]) / k, x = (m[0][1] + m[1][0]) / k, y = 0.25 * k;
    z = (m[1][2] + m[2][1]) / k;
  } else {
    const double k = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
    w = (m[1][0] - m[0][1]) / k, x = (m[0][2] + m[2][0]) / k, y = (m[1][2] + m[2][1]) / k;
    z = 0.25 * k;
  }
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  quat = {x / n, y / n, z / n, w / n};
  return true;
}

bool Is_Identity(const std::array<double, 4>& q) {
  return std::fabs(q[0]) < 1e-9 && std::fabs(q[1]) < 1e-9 && std::fabs(q[2]) < 1e-9;
}

// The drawing's index repair; the glTF file does not report what it repaired.
template <size_t N>
bool Repair(const BGL_VERTEX_LIST& vertices, uint32_t start, std::array<u16, N>& c) {
  bool repaired = false;
  return Geom_Repair(vertices, start, c, repaired);
}

// ---- Binary data --------------------------------------------------------------------------------

// One of the three buffer views of the file: vertex positions and normals (three floats
// each), texture coordinates (two floats), and indices. Each accessor is a run of one of them.
// The bytes are made in blocks that are never grown or copied: held, while the views of the
// file fit in their budget of blocks between them, and written once the JSON chunk is known.
// Beyond it the bytes are only counted (the accessors take their offsets from the count), and
// a second walk of the model makes the rest again, writing each full block straight to its
// place in the file, after the bytes held. So the views are never held whole when they are
// large.
class ViewStream {
 public:
  static constexpr size_t kBlock = size_t(1) << 20;
  // Blocks the views of one file may hold between them; spent once they needed more.
  struct Budget {
    size_t blocks = 0;
    bool spent = false;
  };

  // Holds its bytes under the budget, and counts them once it is spent.
  void Hold(Budget& budget) { budget_ = &budget, mode_ = Mode::Hold; }
  // Writes its bytes to path, the view starting at byte at, but for the first held bytes,
  // which the first walk held and wrote.
  void Write_To(const std::string& path, uint64_t at, uint64_t held) {
    path_ = &path, at_ = at, mode_ = Mode::Write, written_ = held;
  }
  uint64_t size() const { return done_ + fill_; }
  uint64_t written() const { return written_; }
  // The bytes held from the start of the view (all of them until the budget was spent).
  uint64_t held() const { return held_.empty() ? 0 : (held_.size() - 1) * kBlock + Last(); }

  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    if (mode_ == Mode::Write) {
      const size_t k = Written(n);
      b += k, n -= k;
      if (n >= kBlock) {
        // Written from where the bytes are, after those gathered before them.
        Flush();
        if (ok_) ok_ = WriteThrough(*path_, int32_t(at_ + done_), b, int32_t(n));
        done_ += n;
        return;
      }
    }
    while (n > 0) {
      if (mode_ == Mode::Count) {
        done_ += n;
        return;
      }
      if (block_ == nullptr || fill_ == kBlock) {
        Next();
        continue;
      }
      const size_t k = std::min(n, kBlock - fill_);
      std::memcpy(block_ + fill_, b, k);
      fill_ += k, b += k, n -= k;
    }
  }
  void Put2(float u, float v) {
    const float t[2] = {u, v};
    if (block_ != nullptr && fill_ + sizeof t <= kBlock) {
      std::memcpy(block_ + fill_, t, sizeof t);
      fill_ += sizeof t;
    } else {
      Put(t, sizeof t);
    }
  }
  // Indices as 16-bit words, each written straight into the block.
  void Put16(const uint32_t* v, size_t n) {
    if (mode_ == Mode::Write && size() < written_) {
      // Words the first walk wrote are counted; one across the end of them goes byte by byte.
      const size_t k = size_t(std::min<uint64_t>(n, (written_ - size()) / 2));
      done_ += 2 * k, v += k, n -= k;
      if (n > 0 && size() < written_) {
        const auto w = uint16_t(*v);
        Put(&w, 2);
        ++v, --n;
      }
    }
    while (n > 0) {
      if (mode_ == Mode::Count) {
        done_ += 2 * n;
        return;
      }
      if (block_ == nullptr || fill_ == kBlock) {
        Next();
        continue;
      }
      const size_t k = std::min(n, (kBlock - fill_) / 2);
      if (k == 0) {  // a word across the end of the block
        const auto w = uint16_t(*v);
        Put(&w, 2);
        ++v, --n;
        continue;
      }
      uint8_t* at = block_ + fill_;
      for (size_t i = 0; i < k; ++i) {
        const auto w = uint16_t(v[i]);
        std::memcpy(at + 2 * i, &w, 2);
      }
      fill_ += 2 * k, v += k, n -= k;
    }
  }
  // n bytes that are only counted: the budget is spent (what the view holds stays held), or
  // the bytes were written before.
  void Skip(size_t n) {
    if (mode_ == Mode::Hold) Stop();
    if (mode_ == Mode::Write && Written(n) != n) ok_ = false;  // bytes that are not there
    if (mode_ == Mode::Count) done_ += n;
  }
  // Writing: the view up to size, whose bytes were all written before.
  void Skip_To(uint64_t size) {
    if (size >= this->size()) Skip(size_t(size - this->size()));
  }
  // Zero bytes up to a whole 4-byte word, as every index run starts on one.
  void Align4() {
    static constexpr uint8_t kZero[4] = {};
    Put(kZero, size_t((4 - size() % 4) % 4));
  }
  // Writing: the gathered bytes to the file. False once a write has failed.
  bool Flush() {
    if (mode_ == Mode::Write && fill_ > 0 && ok_)
      ok_ = WriteThrough(*path_, int32_t(at_ + done_), block_, int32_t(fill_));
    done_ += fill_;
    fill_ = 0;
    return ok_;
  }
  // Holding: the held bytes to the file at path, the view starting at byte at.
  bool Write_Held(const std::string& path, uint64_t at) const {
    for (size_t i = 0; i < held_.size(); ++i) {
      const size_t n = i + 1 < held_.size() ? kBlock : Last();
      if (!WriteThrough(path, int32_t(at + i * kBlock), held_[i].get(), int32_t(n)))
        return false;
    }
    return true;
  }
  // The held blocks given back (once written).
  void Release() {
    Stop();
    held_.clear();
    held_.shrink_to_fit();
  }

 private:
  enum class Mode : uint8_t { Count, Hold, Write };
  // Holding no more: the bytes held stay, those after them are only counted.
  void Stop() {
    if (mode_ != Mode::Hold) return;
    last_ = fill_;
    done_ += fill_, fill_ = 0;
    block_ = nullptr;
    mode_ = Mode::Count;
  }
  // The bytes in the last held block.
  size_t Last() const { return mode_ == Mode::Hold ? fill_ : last_; }
  // Writing: how many of the next n bytes the first walk held and wrote (they are counted).
  size_t Written(size_t n) {
    if (size() >= written_) return 0;
    const size_t k = size_t(std::min<uint64_t>(n, written_ - size()));
    done_ += k;  // nothing is gathered before them
    return k;
  }
  // Room for the next bytes: the next held block, or the write block once written.
  void Next() {
    if (mode_ == Mode::Write) {
      if (block_ == nullptr) {
        write_block_ = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
        block_ = write_block_.get();
      } else {
        Flush();
      }
      return;
    }
    if (budget_->spent || budget_->blocks == 0) {
      budget_->spent = true;
      Stop();
      return;
    }
    --budget_->blocks;
    done_ += fill_, fill_ = 0;
    held_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlock));
    block_ = held_.back().get();
  }

  Mode mode_ = Mode::Count;
  Budget* budget_ = nullptr;
  const std::string* path_ = nullptr;
  uint64_t at_ = 0, done_ = 0;  // done_: bytes before the present block
  uint64_t written_ = 0;        // writing: the bytes the first walk held and wrote
  std::vector<std::unique_ptr<uint8_t[]>> held_;
  size_t last_ = 0;             // the bytes in the last held block, once holding stopped
  std::unique_ptr<uint8_t[]> write_block_;
  uint8_t* block_ = nullptr;
  size_t fill_ = 0;
  bool ok_ = true;
};

// Room for n values of T, kept from use to use and never cleared: every use writes what it
// reads.
template <class T>
class Scratch {
 public:
  T* get(size_t n) {
    if (n > size_) p_ = std::make_unique_for_overwrite<T[]>(n), size_ = n;
    return p_.get();
  }

 private:
  std::unique_ptr<T[]> p_;
  size_t size_ = 0;
};

// A normal turned into glTF's axes and made unit; false when it has no direction.
bool Unit_Normal(float x, float y, float z, std::array<float, 3>& n) {
  const double nx = -double(Finite(x)), ny = Finite(y), nz = Finite(z);
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 1e-6) || !std::isfinite(len)) return false;
  n = {float(nx / len), float(ny / len), float(nz / len)};
  return true;
}

// The smallest and largest of each coordinate of the positions met so far (finite numbers:
// the first sets both).
struct Bounds {
  static constexpr float kInf = std::numeric_limits<float>::infinity();
  std::array<float, 3> lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  void Add(float x, float y, float z) {
    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
    lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    lo[2] = std::min(lo[2], z), hi[2] = std::max(hi[2], z);
  }
};

// Floats appended in place, the room kept from object to object and never cleared: each
// float is written once, where it stays until the run is flushed. Reserve makes the room,
// and the caller writes at end() without further checks.
class Floats_Run {
 public:
  size_t size() const { return size_; }
  const float* data() const { return p_.get(); }
  void clear() { size_ = 0; }
  void Reserve(size_t more) {
    if (size_ + more > room_) {
      const size_t room = std::max(2 * room_, size_ + more + 1024);
      auto p = std::make_unique_for_overwrite<float[]>(room);
      if (size_ > 0) std::memcpy(p.get(), p_.get(), size_ * sizeof(float));
      p_ = std::move(p), room_ = room;
    }
  }
  float* end() { return p_.get() + size_; }
  void Grow(size_t n) { size_ += n; }

 private:
  std::unique_ptr<float[]> p_;
  size_t size_ = 0, room_ = 0;
};

// The vertices of an object's parts that are their own (classic parts, and parts the writer
// turns itself), in glTF axes: written once the object is done, as one run that all those
// parts index. Every vertex has a normal and texture coordinates; a primitive takes them only
// when they are its own. Once the views are only counted, the vertices are counted and
// bounded but not kept.
struct LocalRun {
  Floats_Run positions, normals, uvs;
  uint32_t count = 0;
  Bounds bounds;
  int position = -1, normal = -1, uv = -1;  // the accessors, taken by the first primitive
  bool used = false;                        // a primitive indexes the run

  void Reserve(size_t vertices) {
    positions.Reserve(3 * vertices), normals.Reserve(3 * vertices), uvs.Reserve(2 * vertices);
  }
  void Clear() {
    positions.clear(), normals.clear(), uvs.clear();
    count = 0, bounds = {};
    position = normal = uv = -1;
    used = false;
  }
};

// Local vertex numbers for the entries of a shared list, reset in O(1) per primitive.
class Remap {
 public:
  void Begin(size_t n) {
    if (slot_.size() < n) slot_.resize(n);
    if (++generation_ == 0) {
      for (Slot& s : slot_) s.stamp = 0;
      generation_ = 1;
    }
  }
  // The local number of entry i: next the first time in the primitive (then added is 1),
  // without a branch, as entries come new and again in no order a branch could foresee.
  uint32_t Get(size_t i, uint32_t next, uint32_t& added) {
    Slot& s = slot_[i];
    const bool fresh = s.stamp != generation_;
    s.stamp = generation_;
    s.number = fresh ? next : s.number;
    added = fresh;
    return s.number;
  }

 private:
  struct Slot {
    uint32_t stamp = 0, number = 0;
  };
  std::vector<Slot> slot_;
  uint32_t generation_ = 0;
};

// ---- Materials ----------------------------------------------------------------------------------

struct MaterialKey {
  std::array<float, 4> base{};
  std::array<float, 3> emissive{};
  std::string texture;
  // The same key: the same bits of every colour, and the same texture.
  bool operator==(const MaterialKey& k) const {
    return std::memcmp(base.data(), k.base.data(), sizeof base) == 0 &&
           std::memcmp(emissive.data(), k.emissive.data(), sizeof emissive) == 0 &&
           texture == k.texture;
  }
  uint64_t hash() const {
    uint64_t h = 1469598103934665603u;  // FNV-1a over the bytes
    auto add = [&h](const void* p, size_t n) {
      const auto* b = static_cast<const uint8_t*>(p);
      for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211u;
    };
    add(base.data(), sizeof base), add(emissive.data(), sizeof emissive);
    add(texture.data(), texture.size());
    return h ^ (h >> 29);
  }
};

// The materials met, in the order met, each found again by its key.
class MaterialTable {
 public:
  size_t size() const { return keys_.size(); }
  const MaterialKey& operator[](size_t i) const { return keys_[i]; }
  // The number of the material k, added when it is new.
  uint32_t Find(MaterialKey&& k) {
    if (2 * (keys_.size() + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(k.hash()) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0) {
        keys_.push_back(std::move(k));
        slots_[i] = uint32_t(keys_.size());
        return uint32_t(keys_.size() - 1);
      }
      if (keys_[slots_[i] - 1] == k) return slots_[i] - 1;
    }
  }
  void clear() { keys_ = {}, slots_ = {}; }

 private:
  void Grow() {
    std::vector<uint32_t> slots(std::max<size_t>(64, 2 * slots_.size()), 0);
    const size_t mask = slots.size() - 1;
    for (size_t n = 0; n < keys_.size(); ++n) {
      size_t i = size_t(keys_[n].hash()) & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = uint32_t(n + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<MaterialKey> keys_;
  std::vector<uint32_t> slots_;  // a material's number + 1; 0 for none
};

MaterialKey Key_Of(const GeomPart& g) {
  MaterialKey k;
  const GeomMaterial& m = g.material;
  k.base = Part_Colour(g);  // the picture of /v takes the same colours
  if (m.known) {
    const material_rec& r = m.material;
    k.emissive = {Unit(r.emissive_r), Unit(r.emissive_g), Unit(r.emissive_b)};
    k.texture = m.texture;
  }
  return k;
}

// ---- What the JSON chunk describes --------------------------------------------------------------

// The records are small, as a model may have tens of thousands of parts, each a node, a mesh
// and an accessor or more, twice where the flow also reaches it in a branch; what few of them
// have (a rotation, children, bounds) lies in tables beside them.

// A node. Its name is made as the chunk is written: a part's from its number and branch, any
// other's is a text of the table.
struct NodeRec {
  uint16_t part = 0;     // a part's node: the part's number; 0 for the others
  bool translated = false;
  uint32_t text = 0;     // a part's node: its branch's text (0 for none); else its name's
  int32_t mesh = -1;
  int32_t rotation = -1;  // its rotation in the table of rotations
  int32_t children = -1;  // its children in the table of child lists
  int32_t effect = -1;    // an attach point of an MDL9 model: the text of the effect placed there
  std::array<float, 3> translation{};
};
// An attribute or index run of one of the three buffer views.
struct AccessorRec {
  uint64_t offset = 0;
  uint32_t count = 0;
  int32_t bounds = -1;  // positions: their bounds in the table of bounds
  uint16_t component = kFloat;
  uint8_t view = 0;  // 0 vec3, 1 vec2, 2 indices
};
struct PrimitiveRec {
  uint32_t mode = kTriangles, material = 0;
  int position = -1, normal = -1, uv = -1, indices = -1;
};

// Records appended in chunks of a fixed size: never moved once made, so the table never
// holds twice its records while it grows.
template <class T>
class Chunked {
 public:
  static constexpr size_t kChunk = 4096;
  size_t size() const { return size_; }
  T& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  void push_back(const T& v) {
    if (size_ % kChunk == 0) chunks_.emplace_back().reserve(kChunk);
    chunks_.back().push_back(v);
    ++size_;
  }
  void clear() { chunks_ = {}, size_ = 0; }

 private:
  std::vector<std::vector<T>> chunks_;
  size_t size_ = 0;
};

// The JSON text written into the file at byte 20 as it is made, through a block, so that it
// is never held whole; the header before it is written once its length is known. Compact, as
// readers take it: no blank between tokens, the caller giving the punctuation.
class JsonText {
 public:
  static constexpr size_t kBlock = size_t(1) << 20;
  static constexpr size_t kNumber = 64;  // room for any one number
  explicit JsonText(const std::string& path)
      : path_(path),
        block_(std::make_unique_for_overwrite<char[]>(kBlock)),
        floats_(std::make_unique<FloatText[]>(kFloats)) {}

  void Put(char c) {
    if (fill_ == kBlock) Flush();
    block_[fill_++] = c;
  }
  void Put(std::string_view s) {
    if (s.size() <= kBlock - fill_) {
      std::memcpy(block_.get() + fill_, s.data(), s.size());
      fill_ += s.size();
      return;
    }
    while (!s.empty()) {
      if (fill_ == kBlock) Flush();
      const size_t k = std::min(s.size(), kBlock - fill_);
      std::memcpy(block_.get() + fill_, s.data(), k);
      fill_ += k;
      s.remove_prefix(k);
    }
  }
  // A text of the program's own, its length known where it is written.
  template <size_t N>
  void Put(const char (&s)[N]) {
    Put(std::string_view(s, N - 1));
  }
  void Uint(uint64_t v) {
    char* at = Room();
    fill_ = size_t(std::to_chars(at, at + kNumber, v).ptr - block_.get());
  }
  // A float in the fewest digits that read back as the same 32-bit value (0.8, not the double
  // 0.800000011920929 it widens to), since every reader takes them as 32-bit floats. The
  // texts of floats met lately are kept: colours come again and again.
  void Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    FloatText& t = floats_[(bits * 2654435761u) >> (32 - kFloatBits)];
    if (t.size == 0 || t.bits != bits) {
      t.bits = bits;
      t.size = uint8_t(std::to_chars(t.text, t.text + sizeof t.text, v).ptr - t.text);
    }
    Put(std::string_view(t.text, t.size));
  }
  // A double in the fewest digits that read back as it, a whole number with ".0".
  void Double(double v) {
    char* at = Room();
    fill_ = size_t(rapidjson::internal::dtoa(v, at) - block_.get());
  }
  // Numbers parted by commas.
  template <class T>
  void Uints(const std::vector<T>& v) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) Put(',');
      Uint(v[i]);
    }
  }
  void Floats(const float* v, size_t n) {
    Put('[');
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) Put(',');
      Float(v[i]);
    }
    Put(']');
  }
  // A text value, quoted. The model's own texts (texture names) are bytes in its Windows
  // code page, and JSON text must be UTF-8: bytes past ASCII are written as the Latin-1
  // characters they stand for. The quote, the backslash and control characters are escaped.
  void String(std::string_view text) {
    Put('"');
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
      const auto b = uint8_t(c);
      return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
    });
    if (plain) {
      Put(text);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (const char c : text) {
        const auto b = uint8_t(c);
        if (b >= 0x80) {
          Put(char(0xC0 | (b >> 6)));
          Put(char(0x80 | (b & 0x3F)));
        } else if (b == '"' || b == '\\') {
          Put('\\'), Put(c);
        } else if (b < 0x20) {
          Put('\\');
          switch (b) {
            case '\b': Put('b'); break;
            case '\t': Put('t'); break;
            case '\n': Put('n'); break;
            case '\f': Put('f'); break;
            case '\r': Put('r'); break;
            default: Put("u00"), Put(kHex[b >> 4]), Put(kHex[b & 15]);
          }
        } else {
          Put(c);
        }
      }
    }
    Put('"');
  }

  void Flush() {
    if (fill_ > 0 && ok_) {
      ok_ = 20 + done_ + fill_ <= uint64_t(INT32_MAX) &&
            WriteThrough(path_, int32_t(20 + done_), block_.get(), int32_t(fill_));
    }
    done_ += fill_;
    fill_ = 0;
  }
  uint64_t size() const { return done_ + fill_; }
  bool ok() const { return ok_; }

 private:
  char* Room() {
    if (kBlock - fill_ < kNumber) Flush();
    return block_.get() + fill_;
  }

  struct FloatText {
    uint32_t bits = 0;
    uint8_t size = 0;  // 0: none yet
    char text[27];
  };
  static constexpr unsigned kFloatBits = 10;
  static constexpr size_t kFloats = size_t(1) << kFloatBits;

  const std::string& path_;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<FloatText[]> floats_;  // by the float's bits
  uint64_t done_ = 0;
  size_t fill_ = 0;
  bool ok_ = true;
};

// ---- The file -----------------------------------------------------------------------------------

class GlbSink : public GeomSink {
 public:
  // A sink of the first walk makes every record of the JSON chunk, and holds the views'
  // bytes while they fit in their budget (one block is a megabyte), beyond which it only
  // counts them; one of the second makes the views' bytes alone and writes them into the
  // file at path, each view at its byte in at (taken from the first walk's Write_Head).
  GlbSink() : records_(true) {
    budget_.blocks = Hold_Megabytes();
    for (ViewStream& v : view_) v.Hold(budget_);
  }
  // It takes over the room the first walk made for runs, indices and lists.
  GlbSink(const std::string& path, const std::array<uint64_t, 3>& at, GlbSink& head)
      : records_(false) {
    for (size_t v = 0; v < 3; ++v) view_[v].Write_To(path, at[v], head.written_[v]);
    starts_ = std::move(head.starts_);
    run_ = std::move(head.run_), positions_ = std::move(head.positions_);
    normals_ = std::move(head.normals_), indices_ = std::move(head.indices_);
    fresh_ = std::move(head.fresh_), slots_ = std::move(head.slots_);
    remap_ = std::move(head.remap_);
    run_.Clear();
    run_.Reserve(head.largest_run_);  // room for every object's own run at once
  }

  void Object(const GeomObject& o) override {
    Flush_Local();
    branch_nodes_.clear();
    shared_ = {};
    const size_t k = objects_++;
    if (!records_) {
      // An object whose bytes the first walk held and wrote is passed over.
      const std::array<uint64_t, 3>* end = k + 1 < starts_.size() ? &starts_[k + 1] : nullptr;
      passed_ = end != nullptr;
      for (size_t v = 0; v < 3 && passed_; ++v) passed_ = (*end)[v] <= view_[v].written();
      if (passed_)
        for (size_t v = 0; v < 3; ++v) view_[v].Skip_To((*end)[v]);
      return;
    }
    starts_.push_back({view_[0].size(), view_[1].size(), view_[2].size()});
    NodeRec node;
    node.text = Add_Text(model_name(o.object));
    // The offset the drawing gives each further model; the INI names it in the drawing's
    // axes x, z, y.
    const double m = Run().mdl_index;
    const mdl_ini_rec& ini = mdl_ini();
    const double ox = m * ini.mdl_offset_x, oy = m * ini.mdl_offset_z, oz = m * ini.mdl_offset_y;
    if (ox != 0 || oy != 0 || oz != 0)
      node.translated = true, node.translation = {float(-ox), float(oy), float(oz)};
    object_node_ = nodes_.size();
    nodes_.push_back(node);
    scene_nodes_.push_back(uint32_t(object_node_));
    // The effects an MDL9 model attaches have no shape of their own: each is an empty node of
    // the model, named by its attach point, the effect named beside it.
    const mdl_registers& regs = mdl_regs();
    const RIFF_section* atto = Is_MDL9(regs) ? regs.sections.find("ATTO") : nullptr;
    if (atto != nullptr && o.object == 1) {
      for (const MDL9_attachment& a : Get_MDL9_attachments(Run().MdlPath, *atto)) {
        NodeRec point;
        point.text = Add_Text(a.point.empty() ? a.effect : a.point);
        if (!a.effect.empty()) point.effect = int32_t(Add_Text(a.effect));
        Add_Child(object_node_, nodes_.size());
        nodes_.push_back(point);
      }
    }
  }

  void Part(const GeomObject& o, const GeomPart& g) override {
    if (passed_) return;
    if (g.instance == 0) part_meshes_.clear();
    part_meshes_.resize(size_t(g.instance) + 1, {-1, true});
    if (!g.reached) return;  // the flow never draws it
    const GeomPlacement& p = g.placement;
    std::array<double, 4> quat{};
    turn_ = !Rotation_Of(p.matrix.q, quat);
    q_ = p.matrix.q;
    NodeRec node;
    if (records_) {
      node.part = g.part;
      if (!g.branch.empty()) node.text = Branch_Text(g.branch);
      if (!turn_ && !Is_Identity(quat)) {
        node.rotation = int32_t(rotations_.size());
        rotations_.push_back(quat);
      }
      // The offset the drawing adds to each vertex (the picture of /v adds the same).
      const auto [sx, sy, sz] = Part_Offset(p);
      if (sx != 0 || sy != 0 || sz != 0)
        node.translated = true,
        node.translation = {Finite(float(-sx)), Finite(float(sy)), Finite(float(sz))};
    }

    // An instance with the geometry of an earlier one shares its mesh, unless either had its
    // vertices turned by the writer.
    if (g.same_as >= 0 && size_t(g.same_as) < part_meshes_.size() && !turn_) {
      const auto [mesh, turned] = part_meshes_[size_t(g.same_as)];
      if (mesh >= 0 && !turned) {
        node.mesh = mesh;
        part_meshes_[g.instance] = {mesh, false};
        Add_Part_Node(o, g, node);
        return;
      }
    }
    const size_t first = primitives_;
    const bool textured = g.material.known && !g.material.texture.empty();
    if (records_) material_ = Material(Key_Of(g));
    if (g.triangles.opcode != 0) Shared_Triangles(o.vertices, g.triangles, textured);
    if (g.lines.opcode != 0) Lines(o.vertices, g.lines, false);
    if (g.point_head.opcode != 0) Shared_Points(o.vertices, g);
    if (g.draw_type == obj_triangle && !g.classic_triangles.indexes.empty()) Classic_Triangles(g);
    if (g.draw_type == obj_line && !g.classic_lines.lindexes.empty())
      Lines(g.classic_vertices, g.classic_lines, true);  // the part's own list
    if (g.draw_type == obj_point && g.classic_points.index_count > 0) Classic_Points(g);
    if (primitives_ > first) {
      node.mesh = meshes_++;
      if (records_) mesh_first_.push_back(uint32_t(first));
    }
    part_meshes_[g.instance] = {node.mesh, turn_};
    Add_Part_Node(o, g, node);
  }

  // The part's node under its object's node (the default view), or under the node of its
  // branch, which only the scene of every branch holds.
  void Add_Part_Node(const GeomObject& o, const GeomPart& g, const NodeRec& node) {
    if (!records_) return;
    size_t parent = object_node_;
    if (!g.branch.empty()) {
      auto [it, made] = branch_nodes_.try_emplace(g.branch, nodes_.size());
      if (made) {
        NodeRec root;
        root.text = Add_Text(model_name(o.object) + " " + g.branch);
        root.translated = nodes_[object_node_].translated;
        root.translation = nodes_[object_node_].translation;
        branch_roots_.push_back(uint32_t(nodes_.size()));
        nodes_.push_back(root);
      }
      parent = it->second;
    }
    Add_Child(parent, nodes_.size());
    nodes_.push_back(node);
  }
  // Texts of the nodes: a new one, or a branch's (each branch's text once); its number.
  uint32_t Add_Text(std::string text) {
    texts_.push_back(std::move(text));
    return uint32_t(texts_.size() - 1);
  }
  uint32_t Branch_Text(const std::string& branch) {
    const auto [it, made] = branch_texts_.try_emplace(branch, uint32_t(texts_.size()));
    if (made) texts_.push_back(branch);
    return it->second;
  }
  void Add_Child(size_t parent, size_t child) {
    NodeRec& n = nodes_[parent];
    if (n.children < 0) n.children = int32_t(child_lists_.size()), child_lists_.emplace_back();
    child_lists_[size_t(n.children)].push_back(uint32_t(child));
  }

  bool drawn() const { return meshes_ > 0; }

  // The header and JSON chunk of the file at path, and the header of its binary chunk; at
  // gets the byte of each view in the file. False when the file would pass 2 GB or a write
  // fails.
  bool Write_Head(const std::string& path, std::array<uint64_t, 3>& at) {
    Flush_Local();
    starts_.push_back({view_[0].size(), view_[1].size(), view_[2].size()});  // the last end
    view_[2].Align4();  // whole 4-byte words
    const uint64_t size[3] = {view_[0].size(), view_[1].size(), view_[2].size()};
    // Only views that hold bytes are written; the accessors take their numbers.
    std::array<int, 3> number{-1, -1, -1};
    uint64_t bin = 0;
    int views = 0;
    for (size_t v = 0; v < 3; ++v) {
      at[v] = bin;
      if (size[v] == 0) continue;
      number[v] = views++;
      bin += size[v];
    }
    if (!CreateEmpty(path)) return false;
    JsonText out(path);
    out.Put("{\"asset\":{\"generator\":");
    out.String(program_version_str);
    out.Put(",\"version\":\"2.0\"},\"scene\":0,");
    // Scene 0 shows the model as it is seen: one copy, in the default view. The scene of
    // every branch adds the shadow, the lower levels of detail and the parts that variables
    // switch, each under a node named by its condition.
    out.Put("\"scenes\":[{\"name\":\"default\",\"nodes\":[");
    out.Uints(scene_nodes_);
    out.Put("]}");
    if (!branch_roots_.empty()) {
      out.Put(",{\"name\":\"every branch\",\"nodes\":[");
      out.Uints(scene_nodes_);
      if (!scene_nodes_.empty()) out.Put(',');
      out.Uints(branch_roots_);
      out.Put("]}");
    }
    out.Put("],\"nodes\":[");
    // A part's name: the prefix of part_name and its number from 0 in six digits or more.
    const std::string part_one = part_name(1);
    const std::string_view prefix(part_one.data(), part_one.size() - 6);
    std::string name;
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const NodeRec& n = nodes_[i];
      if (i > 0) out.Put(',');
      out.Put("{\"name\":");
      if (n.part != 0) {
        name.assign(prefix);
        Append_Number(name, n.part - 1u);
        if (n.text != 0) name.append(" ").append(texts_[n.text]);
        out.String(name);
      } else {
        out.String(texts_[n.text]);
      }
      if (n.mesh >= 0) out.Put(",\"mesh\":"), out.Uint(unsigned(n.mesh));
      if (n.rotation >= 0) {
        const std::array<double, 4>& q = rotations_[size_t(n.rotation)];
        out.Put(",\"rotation\":[");
        for (size_t k = 0; k < 4; ++k) {
          if (k > 0) out.Put(',');
          out.Double(q[k]);
        }
        out.Put(']');
      }
      if (n.translated) out.Put(",\"translation\":"), out.Floats(n.translation.data(), 3);
      if (n.children >= 0) {
        out.Put(",\"children\":[");
        out.Uints(child_lists_[size_t(n.children)]);
        out.Put(']');
      }
      if (n.effect >= 0) {
        out.Put(",\"extras\":{\"effect\":");
        out.String(texts_[size_t(n.effect)]);
        out.Put('}');
      }
      out.Put('}');
    }
    out.Put("],\"meshes\":[");
    for (size_t m = 0; m < mesh_first_.size(); ++m) {
      // A mesh's primitives run up to the next mesh's.
      const size_t first = mesh_first_[m];
      const size_t end = m + 1 < mesh_first_.size() ? mesh_first_[m + 1] : primitive_recs_.size();
      if (m > 0) out.Put(',');
      out.Put("{\"primitives\":[");
      for (size_t i = first; i < end; ++i) {
        const PrimitiveRec& p = primitive_recs_[i];
        if (i > first) out.Put(',');
        out.Put("{\"attributes\":{\"POSITION\":");
        out.Uint(unsigned(p.position));
        if (p.normal >= 0) out.Put(",\"NORMAL\":"), out.Uint(unsigned(p.normal));
        if (p.uv >= 0) out.Put(",\"TEXCOORD_0\":"), out.Uint(unsigned(p.uv));
        out.Put('}');
        if (p.indices >= 0) out.Put(",\"indices\":"), out.Uint(unsigned(p.indices));
        out.Put(",\"material\":"), out.Uint(p.material);
        if (p.mode != kTriangles) out.Put(",\"mode\":"), out.Uint(p.mode);
        out.Put('}');
      }
      out.Put("]}");
    }
    out.Put("],\"materials\":[");
    for (size_t i = 0; i < materials_.size(); ++i) {
      if (i > 0) out.Put(',');
      Write_Material(out, materials_[i], i, name);
    }
    out.Put("],\"accessors\":[");
    static constexpr const char* kType[3] = {",\"type\":\"VEC3\"", ",\"type\":\"VEC2\"",
                                             ",\"type\":\"SCALAR\""};
    for (size_t i = 0; i < accessors_.size(); ++i) {
      const AccessorRec& a = accessors_[i];
      if (i > 0) out.Put(',');
      out.Put("{\"bufferView\":");
      out.Uint(unsigned(number[a.view]));
      out.Put(",\"byteOffset\":"), out.Uint(a.offset);
      out.Put(",\"componentType\":"), out.Uint(a.component);
      out.Put(",\"count\":"), out.Uint(a.count);
      out.Put(kType[a.view]);
      if (a.bounds >= 0) {
        const Bounds& b = bounds_[size_t(a.bounds)];
        out.Put(",\"min\":"), out.Floats(b.lo.data(), 3);
        out.Put(",\"max\":"), out.Floats(b.hi.data(), 3);
      }
      out.Put('}');
    }
    out.Put("],\"bufferViews\":[");
    const uint32_t targets[3] = {kArrayBuffer, kArrayBuffer, kElementArrayBuffer};
    const uint32_t strides[3] = {12, 8, 0};
    bool first = true;
    for (size_t v = 0; v < 3; ++v) {
      if (number[v] < 0) continue;
      if (!first) out.Put(',');
      out.Put("{\"buffer\":0,\"byteOffset\":");
      first = false;
      out.Uint(at[v]);
      out.Put(",\"byteLength\":"), out.Uint(size[v]);
      if (strides[v] != 0) out.Put(",\"byteStride\":"), out.Uint(strides[v]);
      out.Put(",\"target\":"), out.Uint(targets[v]);
      out.Put('}');
    }
    out.Put("],\"buffers\":[{\"byteLength\":");
    out.Uint(bin);
    out.Put("}]}");
    out.Flush();
    if (!out.ok()) return false;
    // Header and JSON chunk header before the text, its padding and the binary chunk header
    // after it: the views follow.
    const uint64_t json = out.size(), padding = (4 - json % 4) % 4;
    const uint64_t bin_at = 20 + json + padding + 8, total = bin_at + bin;
    if (total > uint64_t(INT32_MAX)) return false;
    uint8_t head[20], tail[12];
    auto put = [](uint8_t* p, uint32_t v) {
      for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    };
    put(head, kMagic);
    put(head + 4, 2);
    put(head + 8, uint32_t(total));
    put(head + 12, uint32_t(json + padding));
    put(head + 16, kJsonChunk);
    std::memset(tail, ' ', padding);
    put(tail + padding, uint32_t(bin));
    put(tail + padding + 4, kBinChunk);
    if (!WriteThrough(path, 0, head, sizeof head) ||
        !WriteThrough(path, int32_t(20 + json), tail, int32_t(padding + 8)))
      return false;
    for (uint64_t& a : at) a += bin_at;
    // The views' bytes held (all, or those before the budget was spent): the second walk
    // makes only the rest.
    for (size_t v = 0; v < 3; ++v) {
      written_[v] = view_[v].held();
      if (!view_[v].Write_Held(path, at[v])) return false;
      view_[v].Release();
    }
    return true;
  }

  // After Write_Head: the records of the JSON chunk are written, and their memory given back
  // before a second walk makes the views.
  void Forget_Records() {
    nodes_.clear(), primitive_recs_.clear(), accessors_.clear();
    decltype(mesh_first_)().swap(mesh_first_);
    decltype(texts_)().swap(texts_);
    decltype(branch_texts_)().swap(branch_texts_);
    decltype(child_lists_)().swap(child_lists_);
    decltype(rotations_)().swap(rotations_);
    decltype(bounds_)().swap(bounds_);
    materials_.clear();
    decltype(scene_nodes_)().swap(scene_nodes_);
    decltype(branch_roots_)().swap(branch_roots_);
  }

  // Whether the views were held whole: then Write_Head wrote them, and the file needs no
  // second walk.
  bool held() const { return !budget_.spent; }

  // The end of the second walk: the views' last bytes written. False when a write failed or
  // the walk gave other views than the first (head).
  bool Finish(const GlbSink& head) {
    Flush_Local();
    view_[2].Align4();
    bool ok = true;
    for (size_t v = 0; v < 3; ++v)
      ok = view_[v].Flush() && view_[v].size() == head.view_[v].size() && ok;
    return ok;
  }

 private:
  // Whether the views' bytes are made, not only counted: always in the second walk, in the
  // first while they fit in the budget.
  bool bytes() const { return !budget_.spent; }

  // A number in six digits or more, zeros before it (as FillZero gives it).
  static void Append_Number(std::string& s, uint32_t v) {
    char digits[16];
    const auto n = size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    if (n < 6) s.append(6 - n, '0');
    s.append(digits, n);
  }

  // ---- Accessors ----

  // A record of the JSON chunk's accessors (the first walk keeps them); its number.
  uint32_t Add_Accessor(const AccessorRec& a) {
    if (records_) accessors_.push_back(a);
    return accessor_count_++;
  }
  // count vertices of three floats from the vec3 view at byte offset; positions carry the
  // bounds b (kept in the first walk).
  AccessorRec Vec3_Rec(uint64_t offset, size_t count, const Bounds* b = nullptr) {
    AccessorRec a;
    a.view = 0, a.offset = offset, a.count = uint32_t(count);
    if (b != nullptr && records_) {
      a.bounds = int32_t(bounds_.size());
      bounds_.push_back(count > 0 ? *b : Bounds{{}, {}});
    }
    return a;
  }
  static AccessorRec Vec2_Rec(uint64_t offset, size_t count) {
    AccessorRec a;
    a.view = 1, a.offset = offset, a.count = uint32_t(count);
    return a;
  }
  // The indices of a primitive: 16 bits when small, none of them 65535 or more (65535 would
  // read as a primitive restart).
  uint32_t Indices(const uint32_t* indices, size_t n, bool small) {
    ViewStream& out = view_[2];
    out.Align4();
    const uint64_t offset = out.size();
    if (!bytes())
      out.Skip((small ? 2 : 4) * n);
    else if (small)
      out.Put16(indices, n);
    else
      out.Put(indices, 4 * n);
    AccessorRec a;
    a.view = 2, a.offset = offset, a.count = uint32_t(n);
    a.component = small ? kUnsignedShort : kUnsignedInt;
    return Add_Accessor(a);
  }

  void Primitive(PrimitiveRec p) {
    p.material = material_;
    if (records_) primitive_recs_.push_back(p);
    ++primitives_;
  }
  // A primitive over the object's own run of vertices.
  void Local_Primitive(uint32_t mode, const uint32_t* indices, size_t n, bool normals,
                       bool uvs) {
    if (n == 0) return;
    if (!run_.used) {
      // Numbers for the run's accessors; their data follows when the object is done.
      run_.used = true;
      run_.position = int(Add_Accessor({}));
      run_.normal = int(Add_Accessor({}));
      run_.uv = int(Add_Accessor({}));
    }
    PrimitiveRec p;
    // Every index is of a vertex the primitive added last to the run.
    p.mode = mode, p.position = run_.position,
    p.indices = int(Indices(indices, n, run_.count - 1 < 65535));
    if (normals) p.normal = run_.normal;
    if (uvs) p.uv = run_.uv;
    Primitive(p);
  }
  // The object's own run of vertices into the views, under the accessors its primitives took.
  void Flush_Local() {
    largest_run_ = std::max<size_t>(largest_run_, run_.count);
    if (run_.used) {
      const uint64_t at = view_[0].size(), n = run_.count;
      if (records_) {
        accessors_[size_t(run_.position)] = Vec3_Rec(at, n, &run_.bounds);
        accessors_[size_t(run_.normal)] = Vec3_Rec(at + 12 * n, n);
        accessors_[size_t(run_.uv)] = Vec2_Rec(view_[1].size(), n);
      }
      if (bytes() && run_.positions.size() == 3 * n) {
        view_[0].Put(run_.positions.data(), 12 * n);
        view_[0].Put(run_.normals.data(), 12 * n);
        view_[1].Put(run_.uvs.data(), 8 * n);
      } else {  // counted only: the run's vertices were not all kept
        view_[0].Skip(24 * n);
        view_[1].Skip(8 * n);
      }
    }
    run_.Clear();
  }

  // ---- An object's vertex list, written once for all its parts ----

  struct Shared {
    bool made = false;
    int position = -1, normal = -1, uv = -1;
    size_t count = 0;
  };
  const Shared& Shared_List(const BGL_VERTEX_LIST& vertices) {
    if (shared_.made) return shared_;
    shared_.made = true;
    const std::vector<vertex_rec>& list = vertices.vertex_list;
    shared_.count = list.size();
    if (list.empty()) return shared_;
    // Positions, then the normals when every one has a direction, then texture coordinates.
    const uint64_t at = view_[0].size(), n = list.size();
    const bool made = bytes();
    float* p = positions_.get(made ? 3 * n : 3);
    float* normals = normals_.get(made ? 3 * n : 3);
    bool usable = true;
    Bounds b;
    for (size_t i = 0; i < n; ++i) {
      const vertex_rec& v = list[i];
      const float x = -Finite(v.x), y = Finite(v.y), z = Finite(v.z);
      b.Add(x, y, z);
      std::array<float, 3> u = {0, 1, 0};
      usable = Unit_Normal(v.nx, v.ny, v.nz, u) && usable;
      if (made) {
        p[3 * i] = x, p[3 * i + 1] = y, p[3 * i + 2] = z;
        std::memcpy(normals + 3 * i, u.data(), sizeof u);
      }
    }
    if (made) view_[0].Put(p, 12 * n); else view_[0].Skip(12 * n);
    shared_.position = int(Add_Accessor(Vec3_Rec(at, n, &b)));
    if (usable) {
      if (made) view_[0].Put(normals, 12 * n); else view_[0].Skip(12 * n);
      shared_.normal = int(Add_Accessor(Vec3_Rec(at + 12 * n, n)));
    }
    shared_.uv = int(Add_Accessor(Vec2_Rec(view_[1].size(), n)));
    if (made)
      for (const vertex_rec& v : list) view_[1].Put2(Finite(v.tu), Finite(v.tv));
    else
      view_[1].Skip(8 * n);
    return shared_;
  }
  void Shared_Primitive(const Shared& s, uint32_t mode, bool normals, bool uvs, int indices) {
    PrimitiveRec p;
    p.mode = mode, p.position = s.position, p.indices = indices;
    if (normals) p.normal = s.normal;
    if (uvs) p.uv = s.uv;
    Primitive(p);
  }

  // ---- Parts ----

  // Vertices of the part's own frame in a local primitive (list[at[i]] for i below n), turned
  // here (kTurn) when the node cannot carry the turn, as the drawing turns them (row vectors
  // times the matrix, in single precision); kept when the views' bytes are made (kKeep), and
  // else only counted and bounded. They get the next numbers of the object's run; usable
  // turns false when a normal has no direction.
  template <bool kTurn, bool kKeep>
  void Add_Vertices(const vertex_rec* list, const uint32_t* at, size_t n, bool& usable) {
    const matrix q = q_;
    Bounds b = run_.bounds;
    bool directed = usable;
    float* p = kKeep ? run_.positions.end() : nullptr;
    float* u = kKeep ? run_.normals.end() : nullptr;
    float* t = kKeep ? run_.uvs.end() : nullptr;
    for (size_t i = 0; i < n; ++i) {
      const vertex_rec& v = list[at[i]];
      float x = v.x, y = v.y, z = v.z, nx = v.nx, ny = v.ny, nz = v.nz;
      if constexpr (kTurn) {
        const float tx = q[0][0] * x + q[1][0] * y + q[2][0] * z;
        const float ty = q[0][1] * x + q[1][1] * y + q[2][1] * z;
        const float tz = q[0][2] * x + q[1][2] * y + q[2][2] * z;
        const float tnx = q[0][0] * nx + q[1][0] * ny + q[2][0] * nz;
        const float tny = q[0][1] * nx + q[1][1] * ny + q[2][1] * nz;
        const float tnz = q[0][2] * nx + q[1][2] * ny + q[2][2] * nz;
        x = tx, y = ty, z = tz, nx = tnx, ny = tny, nz = tnz;
      }
      const float px = -Finite(x), py = Finite(y), pz = Finite(z);
      b.Add(px, py, pz);
      // The normal in glTF's axes, made unit (as Unit_Normal makes it).
      const double dx = -double(Finite(nx)), dy = Finite(ny), dz = Finite(nz);
      const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
      const bool has = len > 1e-6 && std::isfinite(len);
      directed = directed && has;
      if constexpr (kKeep) {
        p[3 * i] = px, p[3 * i + 1] = py, p[3 * i + 2] = pz;
        if (has)
          u[3 * i] = float(dx / len), u[3 * i + 1] = float(dy / len), u[3 * i + 2] = float(dz / len);
        else
          u[3 * i] = 0, u[3 * i + 1] = 1, u[3 * i + 2] = 0;
        t[2 * i] = Finite(v.tu), t[2 * i + 1] = Finite(v.tv);
      }
    }
    if constexpr (kKeep) run_.positions.Grow(3 * n), run_.normals.Grow(3 * n), run_.uvs.Grow(2 * n);
    run_.bounds = b;
    run_.count += uint32_t(n);
    usable = directed;
  }
  // One vertex so (a classic part's, with its facet's normal and texture coordinates); its
  // number in the run.
  uint32_t Add_Classic(const vertex_rec& v, bool& usable, bool keep) {
    const uint32_t at = 0;
    if (turn_)
      keep ? Add_Vertices<true, true>(&v, &at, 1, usable) : Add_Vertices<true, false>(&v, &at, 1, usable);
    else
      keep ? Add_Vertices<false, true>(&v, &at, 1, usable) : Add_Vertices<false, false>(&v, &at, 1, usable);
    return run_.count - 1;
  }
  // Room in the run for n more vertices when they are kept; whether they are.
  bool Local_Room(size_t n) {
    if (!bytes() || run_.positions.size() != 3 * size_t(run_.count)) return false;
    run_.Reserve(n);
    return true;
  }

  // The entities of a list over the vertices: with indices into the object's vertex list, or
  // (local, or when the writer turns the part itself) with vertices of their own. Corners
  // come in the file's order, repaired as the drawing repairs them; mirrored, a triangle's
  // run the other way round.
  template <size_t N, class Corners>
  void Indexed(const BGL_VERTEX_LIST& vertices, uint16_t start, size_t count, Corners corners,
               uint32_t mode, bool normals, bool uvs, bool local = false) {
    static constexpr std::array<size_t, 3> kOrder = N == 3 ? std::array<size_t, 3>{0, 2, 1}
                                                           : std::array<size_t, 3>{0, 1, 2};
    uint32_t* const indices = indices_.get(N * count);
    uint32_t* out = indices;
    // Whether every corner lies inside the list: then none needs the repair.
    uint32_t top = 0;
    for (size_t k = 0; k < count; ++k) {
      const std::array<u16, N> c = corners(k);
      for (size_t i = 0; i < N; ++i) top = std::max<uint32_t>(top, c[i]);
    }
    const bool inside = uint64_t(start) + top + 1 <= vertices.vertex_list.size();
    if (!turn_ && !local) {
      // Indices into the object's list, shared by every part that draws from it.
      uint32_t last = 0;
      for (size_t k = 0; k < count; ++k) {
        std::array<u16, N> c = corners(k);
        if (!inside && !Repair(vertices, start, c)) continue;
        for (size_t i = 0; i < N; ++i) {
          const uint32_t at = uint32_t(start) + c[kOrder[i]];
          last = std::max(last, at);
          *out++ = at;
        }
      }
      const size_t n = size_t(out - indices);
      if (n == 0) return;
      const Shared& s = Shared_List(vertices);
      Shared_Primitive(s, mode, normals, uvs, int(Indices(indices, n, last < 65535)));
      return;
    }
    // Each vertex once in the primitive: its first corner adds it to the run. The numbers are
    // found without a branch, as corners come new and again in no order a branch could foresee.
    uint32_t* const fresh = fresh_.get(N * count);
    uint32_t added = 0;
    const uint32_t base = run_.count;
    if (inside && top < 8 * N * count) {
      // The corners span few entries: a table of them, cleared for the primitive.
      constexpr uint32_t kNone = UINT32_MAX;
      uint32_t* const slot = slots_.get(size_t(top) + 1);
      std::fill_n(slot, size_t(top) + 1, kNone);
      for (size_t k = 0; k < count; ++k) {
        const std::array<u16, N> c = corners(k);
        for (size_t i = 0; i < N; ++i) {
          const u16 corner = c[kOrder[i]];
          uint32_t& number = slot[corner];
          const bool made = number == kNone;
          number = made ? base + added : number;
          *out++ = number;
          fresh[added] = uint32_t(start) + corner;  // kept when it is new
          added += made;
        }
      }
    } else {
      remap_.Begin(vertices.vertex_list.size());
      for (size_t k = 0; k < count; ++k) {
        std::array<u16, N> c = corners(k);
        if (!inside && !Repair(vertices, start, c)) continue;
        for (size_t i = 0; i < N; ++i) {
          const uint32_t at = uint32_t(start) + c[kOrder[i]];
          uint32_t made = 0;
          *out++ = remap_.Get(at, base + added, made);
          fresh[added] = at;  // kept when it is new
          added += made;
        }
      }
    }
    bool usable = true;
    const vertex_rec* list = vertices.vertex_list.data();
    const bool keep = Local_Room(added);
    if (turn_)
      keep ? Add_Vertices<true, true>(list, fresh, added, usable)
           : Add_Vertices<true, false>(list, fresh, added, usable);
    else
      keep ? Add_Vertices<false, true>(list, fresh, added, usable)
           : Add_Vertices<false, false>(list, fresh, added, usable);
    Local_Primitive(mode, indices, size_t(out - indices), normals && usable, uvs);
  }

  void Shared_Triangles(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_TRIANGLE_LIST& list,
                        bool textured) {
    const size_t count = std::min<size_t>(list.index_count / 3u, list.indexes.size());
    // A triangle of one corner three times has no face: it marks a point (as the lights of a
    // row are drawn), drawn as one, once for each place, as the drawing does.
    std::vector<size_t>& faces = faces_;
    std::vector<u16>& points = points_;
    faces.clear(), points.clear();
    bool marks = false;
    for (size_t k = 0; k < count && !marks; ++k) {
      const index& t = list.indexes[k];
      marks = t.p1 == t.p2 && t.p2 == t.p3;
    }
    if (!marks) {
      Indexed<3>(
          vertices, list.vertex_start, count,
          [&](size_t k) {
            const index& t = list.indexes[k];
            return std::array<u16, 3>{t.p1, t.p2, t.p3};
          },
          kTriangles, true, textured);
      return;
    }
    for (size_t k = 0; k < count; ++k) {
      const index& t = list.indexes[k];
      if (t.p1 != t.p2 || t.p2 != t.p3) {
        faces.push_back(k);
        continue;
      }
      const vertex_rec* v = Geom_Vertex(vertices, list.vertex_start, t.p1);
      if (v == nullptr) continue;
      const bool again = std::any_of(points.begin(), points.end(), [&](u16 i) {
        const vertex_rec* w = Geom_Vertex(vertices, list.vertex_start, i);
        return w->x == v->x && w->y == v->y && w->z == v->z;
      });
      if (!again) points.push_back(t.p1);
    }
    Indexed<3>(
        vertices, list.vertex_start, faces.size(),
        [&](size_t k) {
          const index& t = list.indexes[faces[k]];
          return std::array<u16, 3>{t.p1, t.p2, t.p3};
        },
        kTriangles, true, textured);
    if (!points.empty())
      Indexed<1>(
          vertices, list.vertex_start, points.size(),
          [&](size_t k) { return std::array<u16, 1>{points[k]}; }, kPoints, false, false);
  }

  void Lines(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_LINE_LIST& list, bool local) {
    const size_t count = std::min<size_t>(list.index_count / 2u, list.lindexes.size());
    Indexed<2>(
        vertices, list.vertex_start, count,
        [&](size_t k) {
          return std::array<u16, 2>{list.lindexes[k].P1, list.lindexes[k].P2};
        },
        kLines, false, false, local);
  }

  void Shared_Points(const BGL_VERTEX_LIST& vertices, const GeomPart& g) {
    // A point outside the list is left out, as the drawing leaves it out.
    std::vector<u16>& inside = points_;
    inside.clear();
    for (u16 i : g.point_indexes)
      if (Geom_Vertex(vertices, g.point_head.vertex_start, i) != nullptr) inside.push_back(i);
    Indexed<1>(
        vertices, g.point_head.vertex_start, inside.size(),
        [&](size_t k) { return std::array<u16, 1>{inside[k]}; }, kPoints, false, false);
  }

  // Classic faces: each corner a vertex of its own, since the normal and the texture
  // coordinates belong to the facet unless the vertex list is shaded.
  void Classic_Triangles(const GeomPart& g) {
    const BGL_DRAW_TRIANGLE_LIST& list = g.classic_triangles;
    const BGL_VERTEX_LIST& vertices = g.classic_vertices;
    bool textured = false, usable = true;
    for (const facet_rec& f : g.classic_facets) textured = textured || f.textured;
    const size_t count = std::min<size_t>(list.index_count / 3u, list.indexes.size());
    uint32_t* const indices = indices_.get(3 * count);
    uint32_t* out = indices;
    const bool keep = Local_Room(3 * count);
    for (size_t k = 0; k < count; ++k) {
      const index& t = list.indexes[k];
      std::array<u16, 3> c = {t.p1, t.p2, t.p3};
      if (!Repair(vertices, list.vertex_start, c)) continue;
      const facet_rec* f = k < g.classic_facets.size() ? &g.classic_facets[k] : nullptr;
      for (size_t corner : {size_t(0), size_t(2), size_t(1)}) {
        vertex_rec v = vertices.vertex_list[size_t(list.vertex_start) + c[corner]];
        if (!g.classic_normals && f != nullptr) v.nx = f->nx, v.ny = f->ny, v.nz = f->nz;
        if (f != nullptr && f->textured) v.tu = f->tu[corner], v.tv = f->tv[corner];
        *out++ = Add_Classic(v, usable, keep);
      }
    }
    Local_Primitive(kTriangles, indices, size_t(out - indices), usable, textured);
  }

  void Classic_Points(const GeomPart& g) {
    bool usable = true;
    const size_t n = std::min<size_t>(g.classic_points.index_count, g.classic_points.points.size());
    uint32_t* const indices = indices_.get(n);
    const bool keep = Local_Room(n);
    for (size_t i = 0; i < n; ++i) {
      const point_rec& p = g.classic_points.points[i];
      vertex_rec v;
      v.x = p.x, v.y = p.y, v.z = p.z;
      indices[i] = Add_Classic(v, usable, keep);
    }
    Local_Primitive(kPoints, indices, n, false, false);
  }

  uint32_t Material(MaterialKey&& k) { return materials_.Find(std::move(k)); }
  // A material, its name made in name (the room kept from material to material).
  static void Write_Material(JsonText& out, const MaterialKey& k, size_t number,
                             std::string& name) {
    out.Put("{\"name\":");
    if (k.texture.empty()) {
      name.assign("Material");
      Append_Number(name, uint32_t(number));
      out.String(name);
    } else {
      out.String(k.texture);
    }
    out.Put(",\"pbrMetallicRoughness\":{\"baseColorFactor\":");
    out.Floats(k.base.data(), 4);
    // Not metallic (0, written as a double is), matte: roughness stays at glTF's default of 1.
    out.Put(",\"metallicFactor\":0.0}");
    if (k.emissive != std::array<float, 3>{})
      out.Put(",\"emissiveFactor\":"), out.Floats(k.emissive.data(), 3);
    if (k.base[3] < 1.0f) out.Put(",\"alphaMode\":\"BLEND\"");
    // The model's textures are BMP or DDS files, which glTF does not take as images: the
    // file name stays with the material.
    if (!k.texture.empty()) {
      out.Put(",\"extras\":{\"texture\":");
      out.String(k.texture);
      out.Put('}');
    }
    out.Put('}');
  }

  const bool records_;  // the first walk: the records of the JSON chunk are made
  Chunked<NodeRec> nodes_;
  std::vector<uint32_t> mesh_first_;  // each mesh's first primitive
  Chunked<PrimitiveRec> primitive_recs_;
  Chunked<AccessorRec> accessors_;
  std::vector<std::string> texts_{std::string()};  // 0: none
  std::unordered_map<std::string, uint32_t> branch_texts_;
  std::vector<std::vector<uint32_t>> child_lists_;
  std::vector<std::array<double, 4>> rotations_;
  std::vector<Bounds> bounds_;
  MaterialTable materials_;
  std::vector<uint32_t> scene_nodes_;
  std::vector<uint32_t> branch_roots_;  // the nodes of the branches, in the second scene
  std::unordered_map<std::string, size_t> branch_nodes_;  // of the current object
  std::vector<std::pair<int, bool>> part_meshes_;  // of the current part: mesh, turned
  int meshes_ = 0;                       // made so far, in both walks
  size_t primitives_ = 0;
  uint32_t accessor_count_ = 0;
  size_t largest_run_ = 0;  // vertices of the largest object's own run
  // The views' sizes as each object began, and at the end of the last: the first walk's, which
  // the second takes to pass over the objects whose bytes were held and written.
  std::vector<std::array<uint64_t, 3>> starts_;
  std::array<uint64_t, 3> written_{};  // the first walk: the bytes of each view held and written
  size_t objects_ = 0;                 // met so far
  bool passed_ = false;                // the second walk: the present object is passed over
  ViewStream::Budget budget_;
  std::array<ViewStream, 3> view_;  // vec3, vec2, indices
  Scratch<float> positions_, normals_;
  Shared shared_;
  Scratch<uint32_t> indices_;  // of the present primitive
  Scratch<uint32_t> fresh_;    // the list entries it adds to the run, in order
  Scratch<uint32_t> slots_;    // its corners' numbers in the run
  std::vector<size_t> faces_;
  std::vector<u16> points_;
  Remap remap_;
  LocalRun run_;
  size_t object_node_ = 0;
  uint32_t material_ = 0;
  matrix q_{};  // the part's matrix, when the writer turns its vertices
  bool turn_ = false;
};

}  // namespace

size_t SetGlbHoldMegabytes(size_t megabytes) {
  return std::exchange(Hold_Megabytes(), megabytes);
}

void OBJECT_GLB_Output(BOF_regs& bof) {
  RunState& run = Run();
  // The first walk gives every record of the JSON chunk and the size of each view, and holds
  // the views when they are not large; else the second gives the same again and writes the
  // views' bytes where the first placed them.
  GlbSink head;
  Walk_Model_Geometry(run.MdlPath, bof, head);
  if (!head.drawn()) {
    WriteLn(run.GlbPath + " not written: the model has no drawable part.");
    run.exit_status = 1;
    return;
  }
  std::array<uint64_t, 3> at{};
  if (!head.Write_Head(run.GlbPath, at)) {
    RecordWriteFailure(run.GlbPath);
    return;
  }
  if (head.held()) return;
  head.Forget_Records();
  GlbSink views(run.GlbPath, at, head);
  Walk_Model_Geometry(run.MdlPath, bof, views);
  if (!views.Finish(head)) RecordWriteFailure(run.GlbPath);
}

}  // namespace zarc
