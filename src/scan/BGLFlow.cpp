#include "scan/BGLFlow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/BGLCode.h"
#include "base/HugePages.h"
#include "base/OS.h"
#include "ident/BGLVers.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLScan.h"

namespace zarc {

namespace {

// Records walked at most: far more than any model's flow takes (each subroutine is walked
// once per placement it is called with).
constexpr uint64_t kMaxSteps = 8'000'000;
constexpr int kMaxDepth = 512;  // nested calls
// Transforms open at once. Each state keeps the placements they close back to, so a loop
// that opens transforms without closing them would grow every state it makes: such a way is
// not walked further.
constexpr size_t kMaxOpen = 64;
constexpr double kPi = 3.14159265358979323846;

// The variables at rest. The flags a bit test reads show what they switch: the model
// variable asks for the exterior (bit 2), every other flag has its bits set. A value a range
// test reads is 0 (engines stopped, controls centred).
constexpr uint16_t kModelVariable = 0x68;
constexpr uint32_t kExterior = 0x0002;
uint32_t Rest_Bits(uint16_t variable) { return variable == kModelVariable ? kExterior : 0xFFFF; }
uint32_t Rest_Value(uint16_t variable) { return variable == kModelVariable ? kExterior : 0; }

std::string Hex_Text(uint32_t v, int digits = 2) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0 || int(s.size()) < digits);
  return "0x" + s;
}

FlowPlacement Translate(double x, double y, double z) {
  FlowPlacement p;
  p.t = {x, y, z};
  return p;
}

FlowPlacement Uniform(double unit) {
  FlowPlacement p;
  for (int i = 0; i < 3; ++i) p.m[size_t(i)][size_t(i)] = unit;
  return p;
}

// A set of 64-bit keys in one array, probed in line: no allocation per key. UINT64_MAX marks
// a free slot (that key itself is kept in a flag).
class KeySet {
 public:
  // True when the key was not in the set before.
  bool insert(uint64_t key) {
    if (key == kFree) return !std::exchange(has_free_key_, true);
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return false;
      if (slots_[i] == kFree) {
        slots_[i] = key;
        ++count_;
        return true;
      }
    }
  }

 private:
  static constexpr uint64_t kFree = UINT64_MAX;
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    return size_t(k);
  }
  void Grow() {
    std::vector<uint64_t> old(std::max<size_t>(64, 2 * slots_.size()), kFree);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (uint64_t key : old) {
      if (key == kFree) continue;
      size_t i = Hash(key) & mask;
      while (slots_[i] != kFree) i = (i + 1) & mask;
      slots_[i] = key;
    }
  }
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
  bool has_free_key_ = false;  // the key UINT64_MAX, kept beside the slots
};

// One frame's placement, and what the walk knows beside it.
struct State {
  FlowPlacement p;
  double unit = 1;         // metres a unit at the reference point
  int32_t var_base = 0;    // the variable base of the table records (0: the model's block)
  int32_t last_table = 0;  // the last translation or rotation table the flow went over
  uint32_t branch = 0;
  std::vector<FlowPlacement> open;  // the placements before each open transform

  std::string Key() const {
    std::string k;
    auto put = [&k](const void* data, size_t n) { k.append(static_cast<const char*>(data), n); };
    auto put_p = [&](const FlowPlacement& q) {
      put(q.m.data(), sizeof q.m);
      put(q.t.data(), sizeof q.t);
    };
    put_p(p);
    put(&unit, sizeof unit);
    put(&var_base, sizeof var_base);
    put(&last_table, sizeof last_table);
    put(&branch, sizeof branch);
    for (const FlowPlacement& q : open) put_p(q);
    return k;
  }
};

class Walker {
 public:
  Walker(std::string_view path, const BOF_regs& bof, ModelFlow& out)
      : starts_(bof.record_starts),
        out_(out),
        marks_(bof.record_starts.size()),
        ways_of_(bof.record_starts.size(), 0),
        op_of_(bof.record_starts.size()) {
    std::span<const uint8_t> view;
    if (CachedContent(path, view)) {
      bytes_ = view;
    } else {
      const int32_t size = std::max<int32_t>(FileSizeOf(path), 0);
      own_.resize(size_t(size));
      if (size > 0) ReadAt(path, 0, own_.data(), size);
      bytes_ = own_;
    }
    const mdl_registers& regs = mdl_regs();
    end_ = regs.BGL_end;
    // The first record of each block of positions, so that a position is looked for among a
    // few records; no more blocks than records.
    const int64_t last = starts_.empty() ? 0 : std::max<int64_t>(starts_.back(), 0);
    while ((last >> block_shift_) > int64_t(starts_.size())) ++block_shift_;
    const size_t blocks = size_t(last >> block_shift_) + 2;
    block_.assign(blocks, uint32_t(starts_.size()));
    for (size_t i = starts_.size(); i-- > 0;)
      if (starts_[i] >= 0) block_[size_t(starts_[i] >> block_shift_)] = uint32_t(i);
    for (size_t b = blocks - 1; b-- > 0;) block_[b] = std::min(block_[b], block_[b + 1]);
    later_0x4A_ = regs.FSVer >= fs_FS2J;
    scene_matrix_ = Is_MDL9(regs) ? Get_MDL9_scene_matrix(path, regs.sections) : -1;
  }

  void Run(int32_t start) {
    State s;
    // An MDL9 model's code starts where its scene graph places it, until a 0xC4 names
    // another matrix.
    s.p = scene_matrix_ < 0 ? Uniform(1) : Compose(Uniform(1), Tran_Matrix(uint16_t(scene_matrix_)));
    Frame(start, Intern(std::move(s)), 0);
    decltype(marks_)().swap(marks_);  // room for the lists Gather makes
    Gather();
  }

 private:
  // ---- Bytes ----
  uint16_t U16(int64_t at) const {
    if (at < 0 || size_t(at) + 2 > bytes_.size()) return 0;
    return uint16_t(bytes_[size_t(at)] | bytes_[size_t(at) + 1] << 8);
  }
  int16_t S16(int64_t at) const { return int16_t(U16(at)); }
  int32_t S32(int64_t at) const { return int32_t(uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16); }
  double F32(int64_t at) const {
    const uint32_t b = uint32_t(S32(at));
    float f;
    std::memcpy(&f, &b, 4);
    return std::isfinite(f) ? double(f) : 0.0;
  }


  // ---- States ----
  uint32_t Intern(State s) {
    std::string key = s.Key();
    auto [it, added] = state_index_.try_emplace(std::move(key), uint32_t(states_.size()));
    if (added) states_.push_back(std::move(s));
    return it->second;
  }
  uint32_t Placement(const FlowPlacement& p) {
    std::string key(reinterpret_cast<const char*>(p.m.data()), sizeof p.m);
    key.append(reinterpret_cast<const char*>(p.t.data()), sizeof p.t);
    auto [it, added] = placement_index_.try_emplace(std::move(key), uint32_t(out_.placements.size()));
    if (added) out_.placements.push_back(p);
    return it->second;
  }
  uint32_t Branch(const std::string& name) {
    auto [it, added] = branch_index_.try_emplace(name, uint32_t(out_.branches.size()));
    if (added) out_.branches.push_back(name);
    return it->second;
  }
  // The state taken down a side that leaves the default view: the first such side names it.
  uint32_t Aside(uint32_t state, const std::string& name) {
    if (states_[state].branch != 0) return state;
    State s = states_[state];
    s.branch = Branch(name);
    return Intern(std::move(s));
  }
  // The frame put back at the reference point, with a unit of its own when unit > 0.
  uint32_t Reference(uint32_t state, double unit) {
    State s = states_[state];
    if (unit > 0) s.unit = unit;
    s.p = Uniform(s.unit);
    s.open.clear();
    return Intern(std::move(s));
  }
  uint32_t Moved(uint32_t state, const FlowPlacement& c) {
    State s = states_[state];
    s.p = Compose(s.p, c);
    return Intern(std::move(s));
  }

  // The way of the state to the record numbered index (of the file-order walk), once.
  void Reach(size_t index, uint32_t state, uint16_t op) {
    op_of_[index] = uint8_t(op);  // a drawing opcode: below 0x100
    const State& s = states_[state];
    // The placement's number, found once for each state.
    if (placement_of_.size() <= state) placement_of_.resize(states_.size(), UINT32_MAX);
    uint32_t& placement = placement_of_[state];
    if (placement == UINT32_MAX) placement = Placement(s.p);
    const FlowReach r{placement, s.branch};
    uint32_t& node = ways_of_[index];
    if (node == last_from_ && r == last_way_) {
      node = last_to_;
      return;
    }
    const uint32_t from = node;
    auto [it, added] = step_.try_emplace(Step_Key{from, r}, 0);
    if (added) {
      uint32_t to = Node_Count();
      for (uint32_t n = from; n != 0; n = nodes_[n].parent)
        if (nodes_[n].way == r) to = from;  // found that way before
      if (to != from) nodes_.push_back({r, from});
      it->second = to;
    }
    node = it->second;
    last_from_ = from, last_way_ = r, last_to_ = node;
  }

  // The ways found into the flow's lists: the records reached in file order, and each list of
  // ways once, in the order they were found with the default's first.
  void Gather() {
    std::vector<uint32_t> list_of(nodes_.size(), UINT32_MAX);
    std::vector<FlowReach> one;
    size_t records = 0;
    for (uint32_t node : ways_of_) records += node != 0;
    out_.reached.reserve(records);
    out_.list.reserve(records);
    out_.ops.reserve(records);
    for (size_t i = 0; i < ways_of_.size(); ++i) {
      const uint32_t node = ways_of_[i];
      if (node == 0) continue;
      if (list_of[node] == UINT32_MAX) {
        one.clear();
        for (uint32_t n = node; n != 0; n = nodes_[n].parent) one.push_back(nodes_[n].way);
        std::reverse(one.begin(), one.end());  // the links run from the last found
        std::stable_partition(one.begin(), one.end(),
                              [](const FlowReach& w) { return w.branch == 0; });
        list_of[node] = uint32_t(out_.from.size() - 1);
        out_.ways.insert(out_.ways.end(), one.begin(), one.end());
        out_.from.push_back(uint32_t(out_.ways.size()));
      }
      out_.reached.push_back(starts_[i]);
      out_.ops.push_back(op_of_[i]);
      out_.list.push_back(list_of[node]);
    }
    decltype(ways_of_)().swap(ways_of_);
    decltype(op_of_)().swap(op_of_);
  }

  // A side taken out of the default view with the branch's name, made only when the state
  // is still in the default view (name is a text, or what makes one).
  template <class Name>
  uint32_t Aside_Named(uint32_t state, const Name& name) {
    if (states_[state].branch != 0) return state;
    if constexpr (std::is_invocable_v<const Name&>)
      return Aside(state, name());
    else
      return Aside(state, name);
  }

  // A condition: the default side and the other, which names a branch.
  template <class Name>
  void Condition(std::vector<std::pair<int32_t, uint32_t>>& work, int32_t next, int32_t target,
                 uint32_t state, bool passes, const Name& name) {
    const uint32_t aside = Aside_Named(state, name);
    work.push_back({next, passes ? state : aside});
    work.push_back({target, passes ? aside : state});
  }

  // A test that passes at close range: only its other side is walked from here, as a branch.
  template <class Name>
  void Far_Side(std::vector<std::pair<int32_t, uint32_t>>& work, int32_t target, uint32_t state,
                const Name& name) {
    work.push_back({target, Aside_Named(state, name)});
  }

  // The row of the table at pos as a transform, taken at rest: its last key frame (for the
  // gear, which decides how the aircraft stands, the frame of the gear down and locked).
  FlowPlacement Table_Row(int32_t pos) const {
    if (pos <= 0) return {};
    const uint16_t word = U16(pos);
    const uint16_t rows = U16(int64_t(pos) + int64_t(Anim_Table_Header_Length) - 2);
    const int64_t row = int64_t(pos) + int64_t(Anim_Table_Header_Length) +
                        int64_t(rows > 0 ? rows - 1 : 0) * (word == 1 ? 16 : 20);
    if (rows == 0) return {};
    if (word == 1) return Translate(F32(row + 4), F32(row + 8), F32(row + 12));
    if (word == 3) return Turn_Quaternion(F32(row + 4), F32(row + 8), F32(row + 12), F32(row + 16));
    return {};
  }

  // Matrix `index` of an MDL9 model's TRAN section: four rows of four, v' = v q, the
  // translation in the last row; none (identity) past the section.
  FlowPlacement Tran_Matrix(uint16_t index) const {
    FlowPlacement c;
    const RIFF_section* tran = mdl_regs().sections.find("TRAN");
    const int64_t at = tran == nullptr ? 0 : int64_t(tran->data()) + 64 * int64_t(index);
    if (tran == nullptr || at + 64 > tran->end()) return c;
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) c.m[size_t(col)][size_t(r)] = F32(at + 4 * (4 * r + col));
    c.t = {F32(at + 48), F32(at + 52), F32(at + 56)};
    return c;
  }

  // Walks the code that a call enters at entry with the state; once per entry and state.
  void Frame(int32_t entry, uint32_t state, int depth) {
    if (depth > kMaxDepth) return;
    if (!entered_.insert(uint64_t(uint32_t(entry)) << 32 | state)) return;
    std::vector<std::pair<int32_t, uint32_t>> work{{entry, state}};
    // What this frame has walked: a record's mark holds the frame and the first three states it
    // was walked with here; further states, and positions that start no record, go to the set.
    // (A frame that this one calls marks over it: this one then walks such a record once
    // more, and the calls it makes there are entered already.)
    const uint32_t frame = ++frames_;
    KeySet seen;
    while (!work.empty()) {
      // Plain variables, not a structured binding: the lambdas below take pos, which clang
      // 14 cannot capture from a binding.
      int32_t pos = work.back().first;
      uint32_t st = work.back().second;
      work.pop_back();
      if (!work.empty()) Prefetch_Run(work.back().first);
      while (pos > 0 && pos < end_) {
        if (out_.steps >= kMaxSteps) {
          out_.cut = true;
          return;
        }
        // Mostly the record after the one before.
        auto at = hint_ < starts_.size() && starts_[hint_] == pos
                      ? starts_.begin() + ptrdiff_t(hint_)
                      : starts_.begin() + ptrdiff_t(Locate(pos));
        hint_ = size_t(at - starts_.begin()) + 1;
        // What the records ahead need is on its way (a run of code is mostly walked on).
        __builtin_prefetch(marks_.data() + std::min(hint_ + 16, marks_.size() - 1));
        __builtin_prefetch(bytes_.data() + std::min<size_t>(size_t(pos) + 1024, bytes_.size() - 1));
        const bool record = at != starts_.end() && *at == pos;
        if (record) {
          Mark& mark = marks_[size_t(at - starts_.begin())];
          if (mark.frame != frame) {
            mark = {frame, {st, Mark::kNone, Mark::kNone}};
          } else if (mark.states[0] == st || mark.states[1] == st || mark.states[2] == st) {
            break;
          } else if (mark.states[1] == Mark::kNone) {
            mark.states[1] = st;
          } else if (mark.states[2] == Mark::kNone) {
            mark.states[2] = st;
          } else if (!seen.insert(uint64_t(uint32_t(pos)) << 32 | st)) {
            break;
          }
        } else if (!seen.insert(uint64_t(uint32_t(pos)) << 32 | st)) {
          break;
        }
        ++out_.steps;
        if (!record) {
          ++out_.off_record;
          break;
        }
        const int32_t next = at + 1 == starts_.end() ? end_ : *(at + 1);
        const uint16_t op = U16(pos);
        const auto rel16 = [&] { return int32_t(uint32_t(pos) + uint32_t(int32_t(S16(pos + 2)))); };
        const auto rel32 = [&] { return int32_t(uint32_t(pos) + uint32_t(S32(pos + 2))); };
        const auto call = [&](int32_t target, uint32_t with) {
          if (target > 0 && target < end_) Frame(target, with, depth + 1);
        };
        switch (op) {
          case 0x00:  // the end of the program
          case 0x22:  // return
            pos = -1;
            continue;
          case 0x0D: pos = rel16(); continue;
          case 0x88: pos = rel32(); continue;
          case 0x96: pos = int32_t(uint32_t(pos) + U16(pos + 2)); continue;  // over the crash code
          case 0x23: case 0x32: case 0x74: call(rel16(), st); break;
          case 0x8A: call(rel32(), st); break;
          case 0x3F: case 0x41: call(rel16(), Aside(st, "shadow")); break;
          case 0x4A:
            if (!later_0x4A_) call(int32_t(uint32_t(pos) + U16(pos + 2)), Aside(st, "shadow"));
            break;
          case 0x33:
            call(rel16(), Moved(st, Turn_PBH(U16(pos + 4), U16(pos + 6), U16(pos + 8))));
            break;
          case 0x3B: call(rel16(), st); break;  // turned by variables, which rest at 0
          case 0x46: {
            FlowPlacement c = Compose(Translate(S16(pos + 4), S16(pos + 6), S16(pos + 8)),
                                      Turn_PBH(U16(pos + 10), U16(pos + 14), U16(pos + 18)));
            call(rel16(), Moved(st, c));
            break;
          }
          case 0xA7: {
            FlowPlacement c = Compose(Translate(S16(pos + 4), S16(pos + 6), S16(pos + 8)),
                                      Turn_PBH(U16(pos + 10), U16(pos + 12), U16(pos + 14)));
            call(rel16(), Moved(st, c));
            break;
          }
          // Reference points: at close range the object is in view, the test passes.
          case 0x3A: case 0x3C:
            Far_Side(work, rel16(), st, [&] { return "range " + Hex_Text(op); });
            st = Reference(st, 0);
            break;
          case 0x40:  // the shadow's reference point: the walk goes on where the scan went
            st = Reference(Aside(st, "shadow"), 0);
            break;
          case 0x34: {
            Far_Side(work, rel16(), st, [&] { return "range " + Hex_Text(op); });
            const uint16_t scale = U16(pos + 8);
            st = Reference(st, std::ldexp(1.0, int(std::min<uint16_t>(scale, 64)) - 16));
            break;
          }
          case 0x77: {
            Far_Side(work, rel16(), st, [&] { return "range " + Hex_Text(op); });
            const uint16_t scale = BGL_SCALE_SUPER_SCALE(S32(pos + 10));
            st = Reference(st, std::ldexp(1.0, int(std::min<uint16_t>(scale, 64)) - 16));
            break;
          }
          case 0x39: {
            const uint16_t var = U16(pos + 4), mask = U16(pos + 6);
            Condition(work, next, rel16(), st, (Rest_Bits(var) & mask) != 0,
                      [&] { return "var " + Hex_Text(var) + " & " + Hex_Text(mask, 1); });
            pos = -1;
            continue;
          }
          case 0x24: {
            const uint16_t var = U16(pos + 4);
            const int16_t lo = S16(pos + 6), hi = S16(pos + 8);
            const int32_t v = int32_t(Rest_Value(var));
            Condition(work, next, rel16(), st, lo <= v && v <= hi, [&] {
              return "var " + Hex_Text(var) + " " + std::to_string(lo) + ".." + std::to_string(hi);
            });
            pos = -1;
            continue;
          }
          case 0x21: {
            bool pass = true;
            for (int k = 0; k < 3; ++k) {
              const uint16_t var = U16(pos + 4 + 6 * k);
              const int16_t lo = S16(pos + 6 + 6 * k), hi = S16(pos + 8 + 6 * k);
              const int32_t v = int32_t(Rest_Value(var));
              pass = pass && lo <= v && v <= hi;
            }
            Condition(work, next, rel16(), st, pass, [&] {
              std::string name = "var";
              for (int k = 0; k < 3; ++k) {
                const uint16_t var = U16(pos + 4 + 6 * k);
                const int16_t lo = S16(pos + 6 + 6 * k), hi = S16(pos + 8 + 6 * k);
                name += " " + Hex_Text(var) + " " + std::to_string(lo) + ".." + std::to_string(hi);
              }
              return name;
            });
            pos = -1;
            continue;
          }
          case 0xB3: {
            const uint16_t var = U16(pos + 6);
            const double lo = F32(pos + 8), hi = F32(pos + 12);
            const double v = Rest_Value(var);
            Condition(work, next, rel32(), st, lo <= v && v <= hi, [&] {
              char text[64];
              std::snprintf(text, sizeof text, " %g..%g", lo, hi);
              return "var " + Hex_Text(var) + text;
            });
            pos = -1;
            continue;
          }
          case 0x5F:  // at close range the object is never smaller than its pixels
            Condition(work, next, rel16(), st, true, [&] { return "size jump " + Hex_Text(op); });
            pos = -1;
            continue;
          case 0x73: case 0xA9:  // the eye stands outside
            Condition(work, next, rel16(), st, false, [&] { return "eye in box " + Hex_Text(op); });
            pos = -1;
            continue;
          case 0x25:  // either side of a separation plane is the same model, seen from there
            work.push_back({rel16(), st});
            break;
          case 0x97: case 0x98:
            Condition(work, next, rel16(), st, true, "crash");
            st = Aside(st, "crash");
            break;
          case 0x89: {
            const int32_t address = S32(pos + 2);
            State s = states_[st];
            s.var_base = address > 0 || address < -1 ? int32_t(uint32_t(pos) + uint32_t(address)) : 0;
            st = Intern(std::move(s));
            break;
          }
          case 0x01: case 0x03: {  // a table in the code: the next animation may use it
            State s = states_[st];
            s.last_table = pos;
            st = Intern(std::move(s));
            break;
          }
          case 0xAD: {
            if (states_[st].open.size() >= kMaxOpen) {
              pos = -1;
              continue;
            }
            State s = states_[st];
            // Its table lies at the variable base; without one, the table it follows.
            const int32_t table = s.var_base > 0
                                      ? int32_t(uint32_t(s.var_base) + uint32_t(S32(pos + 14)))
                                      : s.last_table;
            s.last_table = 0;
            s.open.push_back(s.p);
            s.p = Compose(s.p, Compose(Translate(F32(pos + 18), F32(pos + 22), F32(pos + 26)),
                                       Table_Row(table)));
            st = Intern(std::move(s));
            break;
          }
          case 0xAF: {
            if (states_[st].open.size() >= kMaxOpen) {
              pos = -1;
              continue;
            }
            State s = states_[st];
            FlowPlacement c;
            c.t = {F32(pos + 2), F32(pos + 6), F32(pos + 10)};
            for (int r = 0; r < 3; ++r)
              for (int col = 0; col < 3; ++col)
                c.m[size_t(col)][size_t(r)] = F32(pos + 14 + 4 * (3 * r + col));  // v' = v q
            s.open.push_back(s.p);
            s.p = Compose(s.p, c);
            st = Intern(std::move(s));
            break;
          }
          case 0xC4: {
            // MDL9: what follows is placed by the TRAN matrix of this index, from the model's
            // origin (a matrix the section does not hold places nothing).
            State s = states_[st];
            s.p = Compose(Uniform(s.unit), Tran_Matrix(U16(pos + 2)));
            st = Intern(std::move(s));
            break;
          }
          case 0xAE: {
            if (states_[st].open.empty()) break;
            State s = states_[st];
            s.p = s.open.back();
            s.open.pop_back();
            st = Intern(std::move(s));
            break;
          }
          case 0x1A: case 0x29:
            pools_.push_back(pos);
            break;
          case 0x06: case 0x07: case 0x0F: case 0x10: case 0x20: case 0x2A: case 0x37:
          case 0x3E: case 0x7A: case 0xB2: case 0xB9: case 0xBA: case 0xBB:
            Reach(size_t(at - starts_.begin()), st, op);
            break;
          default:
            break;
        }
        pos = next;
      }
    }
  }

  // The first records of the run of code at pos, and what the walk keeps of them, on their way
  // while the walk is elsewhere (runs are mostly walked far apart: each side of a condition
  // waits on the work list while the other is walked).
  void Prefetch_Run(int32_t pos) const {
    if (pos <= 0 || size_t(pos) >= bytes_.size()) return;
    const size_t end = std::min(bytes_.size(), size_t(pos) + 1024);
    for (size_t a = size_t(pos); a < end; a += 64) __builtin_prefetch(bytes_.data() + a);
    const size_t i = Locate(pos);
    for (size_t k = i; k < std::min(marks_.size(), i + 64); k += 4)
      __builtin_prefetch(marks_.data() + k);
    for (size_t k = i; k < std::min(starts_.size(), i + 64); k += 16) {
      __builtin_prefetch(starts_.data() + k);
      __builtin_prefetch(ways_of_.data() + k);
    }
  }

  // The index of the first record at pos or after it (the records start in file order).
  size_t Locate(int32_t pos) const {
    const size_t b = pos < 0 ? 0 : size_t(pos >> block_shift_);
    if (pos < 0 || b + 1 >= block_.size())
      return size_t(std::lower_bound(starts_.begin(), starts_.end(), pos) - starts_.begin());
    return size_t(std::lower_bound(starts_.begin() + block_[b], starts_.begin() + block_[b + 1],
                                   pos) -
                  starts_.begin());
  }

  std::span<const uint8_t> bytes_;
  std::vector<uint8_t> own_;
  int block_shift_ = 8;          // positions 2^block_shift_ to a block
  std::vector<uint32_t, HugePageAllocator<uint32_t>> block_;  // per block: its first record (or the next block's)
  const std::vector<int32_t>& starts_;
  ModelFlow& out_;
  int32_t end_ = 0;
  bool later_0x4A_ = false;
  int32_t scene_matrix_ = -1;  // the TRAN matrix of an MDL9 model's scene graph, or -1
  std::vector<State> states_;
  std::unordered_map<std::string, uint32_t> state_index_, placement_index_, branch_index_;
  KeySet entered_;
  std::vector<int32_t> pools_;  // as reached, with repeats
  // Per record of the file-order walk: the frame that walked it last and the first three
  // states it walked it with (see Frame).
  struct Mark {
    static constexpr uint32_t kNone = UINT32_MAX;
    uint32_t frame = 0;
    std::array<uint32_t, 3> states{kNone, kNone, kNone};
  };
  std::vector<Mark, HugePageAllocator<Mark>> marks_;
  uint32_t frames_ = 0;
  std::vector<uint32_t> placement_of_;  // per state: its placement's number, once found
  // The ways found: per record of the file-order walk, a node of a tree whose path from the
  // root (node 0, no way) holds its ways, the last found at the node. Records reached the
  // same ways in the same order share the node, and a step from a node by a way is found
  // once.
  struct Node {
    FlowReach way;
    uint32_t parent = 0;
  };
  struct Step_Key {
    uint32_t node;
    FlowReach way;
    bool operator==(const Step_Key&) const = default;
  };
  struct Step_Hash {
    size_t operator()(const Step_Key& k) const {
      uint64_t h = (uint64_t(k.node) << 32 | k.way.placement) * 0x9E3779B97F4A7C15ull;
      return size_t((h ^ (h >> 29) ^ k.way.branch) * 0xBF58476D1CE4E5B9ull >> 16);
    }
  };
  uint32_t Node_Count() const { return uint32_t(nodes_.size()); }
  std::vector<uint32_t, HugePageAllocator<uint32_t>> ways_of_;
  std::vector<uint8_t, HugePageAllocator<uint8_t>> op_of_;  // per record of the file-order walk: its opcode, once reached
  std::vector<Node> nodes_{Node{}};
  std::unordered_map<Step_Key, uint32_t, Step_Hash> step_;
  uint32_t last_from_ = UINT32_MAX, last_to_ = 0;  // the last step taken
  FlowReach last_way_;
  size_t hint_ = 0;  // the record after the last one walked

 public:
  std::vector<int32_t> Pools() const {
    std::vector<int32_t> v = pools_;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
};

}  // namespace

FlowPlacement Compose(const FlowPlacement& p, const FlowPlacement& c) {
  FlowPlacement r;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      double v = 0;
      for (size_t k = 0; k < 3; ++k) v += p.m[i][k] * c.m[k][j];
      r.m[i][j] = v;
    }
    double t = p.t[i];
    for (size_t k = 0; k < 3; ++k) t += p.m[i][k] * c.t[k];
    r.t[i] = t;
  }
  return r;
}

FlowPlacement Turn_PBH(double pitch, double bank, double heading) {
  const double to_rad = 2 * kPi / 65536.0;
  const double p = pitch * to_rad, b = bank * to_rad, h = heading * to_rad;
  FlowPlacement rx, rz, ry;
  rx.m = {{{1, 0, 0}, {0, std::cos(p), -std::sin(p)}, {0, std::sin(p), std::cos(p)}}};
  rz.m = {{{std::cos(b), -std::sin(b), 0}, {std::sin(b), std::cos(b), 0}, {0, 0, 1}}};
  ry.m = {{{std::cos(h), 0, std::sin(h)}, {0, 1, 0}, {-std::sin(h), 0, std::cos(h)}}};
  // Heading, then pitch, then bank, as an aircraft's attitude is given.
  return Compose(ry, Compose(rx, rz));
}

FlowPlacement Turn_Quaternion(double x, double y, double z, double w) {
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  FlowPlacement r;
  if (!(n > 1e-9)) return r;
  x /= n, y /= n, z /= n, w /= n;
  r.m = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
  return r;
}

ModelFlow Walk_Model_Flow(std::string_view path, const BOF_regs& bof) {
  ModelFlow flow;
  const mdl_registers& regs = mdl_regs();
  // A scenery file holds objects that its headers place: they are drawn in file order.
  if (Run().BglFileExtend || bof.record_starts.empty()) return flow;
  flow.walked = true;
  Walker walker(path, bof, flow);
  walker.Run(regs.BGL_start);
  flow.pools = walker.Pools();
  return flow;
}

const ModelFlow& Get_Model_Flow(std::string_view path, const BOF_regs& bof) {
  BOF_run_state& run = Scan_Run();
  if (!run.flow || run.flow_path != path || run.flow_bof != &bof) {
    run.flow = std::make_unique<ModelFlow>(Walk_Model_Flow(path, bof));
    run.flow_path.assign(path);
    run.flow_bof = &bof;
  }
  return *run.flow;
}

}  // namespace zarc
