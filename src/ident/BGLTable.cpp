// The section table of a section-table scenery file and the models of its model-data
// sections. Every offset the file gives is checked against the file before it is followed,
// and every count is bounded by the bytes that could hold what it counts.
#include "ident/BGLTable.h"

#include <algorithm>
#include <cstring>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

namespace {

// 0x followed by the digits of v (a value of the file, unsigned).
std::string HexU(uint32_t v) {
  // Hex takes an int32_t, so a value above 0x7FFFFFFF goes to Hex32 by address instead of turning
  // negative.
  if (v <= 0x7FFFFFFF) return "0x" + Hex(int32_t(v));
  return "0x" + Hex32(&v);
}

// The noun follows the number: 1 takes `one`, while 0 and 2 take `many`. Counts beyond int32_t
// skip IntStr, whose argument could not hold them.
std::string Count(uint64_t n, std::string_view one, std::string_view many) {
  const std::string number = n > 0x7FFFFFFF ? std::to_string(n) : IntStr(int32_t(n));
  return number + " " + std::string(n == 1 ? one : many);
}

// The whole file, for the walks over its tables.
struct Content {
  std::vector<u8> d;
  // A missing, empty or unreadable file leaves d empty, so holds() then refuses any range of at
  // least one byte.
  explicit Content(std::string_view path) {
    const int32_t size = FileSizeOf(path);
    if (size > 0) {
      d.resize(size_t(size));
      const int32_t got = ReadAt(path, 0, d.data(), size);
      // After a short read d shrinks to the bytes really delivered, so size() and holds() do not
      // vouch for the zeros that resize put in.
      d.resize(size_t(std::max(got, 0)));
    }
  }
  // Signed, so that subtracting a table offset past the end gives a negative number rather than a
  // huge one.
  int64_t size() const { return int64_t(d.size()); }
  // Whether [pos, pos + n) lies within the file.
  bool holds(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos + n <= size(); }
  template <class T>
  T get(int64_t pos) const {
    return FromBytes<T>(d.data() + pos);  // the caller has checked holds(pos, kSize<T>)
  }
};

std::string SectionName(u32 type) {
  const std::string_view name = BGL_SECTION_name(type);
  return name.empty() ? "type " + HexU(type) + " (not known)"
                      : std::string(name) + " (" + HexU(type) + ")";
}

}  // namespace

// One object serves the whole run; Reset_BGLTable assigns over it, so references handed out
// earlier stay valid.
BGL_SECTION_TABLE& bgl_section_table() {
  static BGL_SECTION_TABLE table;
  return table;
}

void Reset_BGLTable() { bgl_section_table() = BGL_SECTION_TABLE{}; }

std::string BGL_MODEL_guid(const GUID128& guid) {
  const auto bytes = ToBytes(guid);
  return guidParam_str(bytes.data());
}

bool RIFF_model_at(std::string_view path, int64_t start, int64_t size) {
  constexpr int64_t kRiffHead = 12;  // "RIFF", the length of what follows, the form
  // The sum is taken in 64 bits. Passing this test also means that start fits the int32_t it is
  // cast to below.
  if (start < 0 || size < kRiffHead || start + size > FileSizeOf(path)) return false;
  u8 b[kRiffHead];
  if (ReadAt(path, int32_t(start), b, int32_t(kRiffHead)) != kRiffHead) return false;
  // Widened so that adding 8 cannot wrap. The length leaves out the first 8 bytes but counts the
  // form, hence at least 4: in a range of 100 bytes, 92 is accepted and 93 is not.
  const int64_t length = FromBytes<u32>(b + 4);
  return std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "MDL", 3) == 0 &&
         length >= 4 && length + 8 <= size;
}

void Get_BGL_SECTION_TABLE(std::string_view path, BGL_SECTION_TABLE& table) {
  table = BGL_SECTION_TABLE{};
  if (!BGL_SECTION_form(path)) return;
  // Set before the table is read: a file of this form counts as found even when no section can be
  // read from it.
  table.found = true;
  const Content in(path);
  Get_BGL_SECTION_HEADER(path, table.header, 0);
  table.table_at = int32_t(std::min<uint32_t>(table.header.header_size, 0x7FFFFFFF));
  // The table follows the header; a header size that would put it inside the header's own
  // fields is no table.
  if (table.table_at < BGL_SECTION_HEADER_Length) return;
  // Whole entries between the table's start and the file's end. If 3 fit and the header counts 5,
  // 3 are read; a start past the end gives 0.
  const int64_t room = (in.size() - table.table_at) / BGL_SECTION_Length;
  const int64_t n = std::clamp<int64_t>(room, 0, table.header.section_count);
  table.sections.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i)
    table.sections.push_back(in.get<BGL_SECTION>(table.table_at + i * BGL_SECTION_Length));
}

std::vector<std::string> BGL_SECTION_TABLE_lines(std::string_view path,
                                                 const BGL_SECTION_TABLE& t) {
  std::vector<std::string> lines;
  if (!t.found) return lines;
  const Content in(path);
  std::string head = "section table of " +
                     Count(t.header.section_count, "section", "sections") + " found at " +
                     HexU(uint32_t(t.table_at));
  if (t.table_at < BGL_SECTION_HEADER_Length)
    head += ", inside the file header: not read";
  else if (t.sections.size() < t.header.section_count)
    head += ", " + Count(t.sections.size(), "of them", "of them") + " within the file";
  lines.push_back(head);
  for (size_t i = 0; i < t.sections.size(); ++i) {
    const BGL_SECTION& s = t.sections[i];
    std::string line = "section " + IntStr(int32_t(i + 1)) + ": " + SectionName(s.type) + ", ";
    if (s.type == bgl_section_model_data) {
      // The models its subsections count, of those subsections that lie within the file.
      uint64_t models = 0;
      // Adds up what the subsections claim, without looking into their blocks, so the sum can
      // exceed what Get_BGL_MODELS returns. Offsets grow with k, so the first entry outside the
      // file ends the count.
      for (uint32_t k = 0; k < s.subsection_count; ++k) {
        const int64_t at = int64_t(s.subsection_ofs) + int64_t(k) * BGL_SUBSECTION_Length;
        if (!in.holds(at, BGL_SUBSECTION_Length)) break;
        models += in.get<BGL_SUBSECTION>(at).record_count;
      }
      line += Count(models, "model", "models") + " in " +
              Count(s.subsection_count, "subsection", "subsections");
    } else {
      line += Count(s.subsection_count, "subsection", "subsections") + ": not converted, skipped";
    }
    lines.push_back(line);
  }
  return lines;
}

// An entry that fails its checks is still returned, with usable false and its fault set, so it
// keeps its place in the order and counts towards limit. Lines are appended to problems, which is
// not cleared here.
std::vector<BGL_MODEL> Get_BGL_MODELS(std::string_view path, const BGL_SECTION_TABLE& table,
                                      size_t limit, std::vector<std::string>& problems) {
  std::vector<BGL_MODEL> models;
  if (!table.found) return models;
  const Content in(path);
  // Sections may share their subsection entries, and blocks their model entries: the walk
  // visits no more of either than the file could hold distinct ones.
  int64_t visits = in.size() / BGL_SUBSECTION_Length + 1;
  int64_t entries = in.size() / BGL_MODEL_ENTRY_Length;
  for (size_t si = 0; si < table.sections.size(); ++si) {
    const BGL_SECTION& s = table.sections[si];
    if (s.type != bgl_section_model_data) continue;
    const std::string where = "section " + IntStr(int32_t(si + 1));
    for (uint32_t k = 0; k < s.subsection_count; ++k) {
      const int64_t at = int64_t(s.subsection_ofs) + int64_t(k) * BGL_SUBSECTION_Length;
      const std::string sub = where + " subsection " + std::to_string(uint64_t(k) + 1);
      if (!in.holds(at, BGL_SUBSECTION_Length)) {
        problems.push_back(sub + " lies outside the file: its models are not read.");
        // Ends this section only; the walk goes on with the next one.
        break;
      }
      if (--visits < 0) {
        problems.push_back(sub + " and those after it repeat entries: not read.");
        return models;
      }
      const auto b = in.get<BGL_SUBSECTION>(at);
      const int64_t block = b.data_ofs;
      // The block ends where it says or at the end of the file, whichever comes first; the 64-bit
      // sum cannot wrap.
      const int64_t block_end = std::min<int64_t>(block + b.data_size, in.size());
      for (uint32_t m = 0; m < b.record_count; ++m) {
        const int64_t e = block + int64_t(m) * BGL_MODEL_ENTRY_Length;
        // Here m equals the number of entries that fit: with 5 counted and room for 3, the loop
        // stops at m = 3 and reports 3.
        if (e + BGL_MODEL_ENTRY_Length > block_end) {
          problems.push_back(sub + " counts " + Count(b.record_count, "model", "models") +
                             ", its block holds the entries of " + IntStr(int32_t(m)) +
                             ": the others are not read.");
          break;
        }
        if (--entries < 0) {
          problems.push_back(sub + " and those after it repeat model entries: not read.");
          return models;
        }
        // Tested before an entry is added, so a file with exactly limit entries gives no message.
        if (models.size() >= limit) {
          problems.push_back("models past the " + std::to_string(limit) +
                             "th are not read.");
          return models;
        }
        const auto entry = in.get<BGL_MODEL_ENTRY>(e);
        BGL_MODEL model;
        model.guid = entry.guid;
        const int64_t start = block + entry.model_ofs;
        // model_ofs counts from the start of the block. With offset 100 and size 50, data_size
        // must be at least 150; the last test is still needed because data_size itself may reach
        // past the file.
        const bool inside = entry.model_ofs >= 0 && entry.model_size > 0 &&
                            int64_t(entry.model_ofs) + entry.model_size <= int64_t(b.data_size) &&
                            in.holds(start, entry.model_size);
        if (inside) {
          // Kept even when the RIFF test below fails; for an entry outside its block both stay 0.
          // The cast holds because the range was found within the file.
          model.start = int32_t(start);
          model.size = entry.model_size;
        }
        if (!inside) {
          model.fault = "lies outside its subsection (offset " + HexU(uint32_t(entry.model_ofs)) +
                        ", " + IntStr(entry.model_size) + " bytes)";
        } else if (!RIFF_model_at(path, start, entry.model_size)) {
          model.fault = "is no RIFF model";
        } else {
          model.usable = true;
        }
        models.push_back(std::move(model));
      }
    }
  }
  return models;
}

// Does the full walk, reading the head of each model that lies inside its block, and drops the
// problem lines. Unusable entries count too, and the result does not exceed limit.
size_t BGL_MODEL_count(std::string_view path, const BGL_SECTION_TABLE& table, size_t limit) {
  std::vector<std::string> problems;
  return Get_BGL_MODELS(path, table, limit, problems).size();
}

}  // namespace zarc
