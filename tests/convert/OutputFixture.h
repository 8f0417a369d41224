// Runs the program on files in a temp directory and looks at what it wrote with the
// program's own identification and scan.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "builder/Classic.h"
#include "builder/Models.h"
#include "driver/RunHelper.h"
#include "ident/BGLVers.h"
#include "scan/ScanFixture.h"

namespace zarc::test {

// A record line of the log: the record's name and position.
struct Record {
  std::string name;
  int32_t pos = 0;
  bool operator==(const Record&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << r.name << " @0x" << std::hex << r.pos << std::dec;
}

class OutputFixture : public ScanFixture {
 protected:
  ZarcEnv env;

  RunResult RunZarc(const std::vector<std::string>& params) {
    RunResult r = env.Run(params);
    SetConsole(&console_);  // the run hands the console back to stdout
    return r;
  }
  std::string Path(std::string_view name) const { return env.path(name); }
  void Put(std::string_view name, const Bytes& bytes) const { env.dir().write(name, bytes); }
  Bytes Read(std::string_view name) const {
    Bytes b;
    b.append(ReadFileBytes(env.path(name)));
    return b;
  }
  bool Exists(std::string_view name) const { return HostFileExists(env.path(name)); }

  // What identification finds in the file at a host path, as a model or a scenery file.
  static mdl_registers Identify(const std::string& path, bool scenery) {
    zarc::Run().BglFileExtend = scenery;
    ForgetFile(path);
    mdl_registers regs;
    Get_mdl_regs(path, regs);
    return regs;
  }

  // The records the scan logs for a file (scenery when its name ends in .BGL or .BGK).
  std::vector<Record> Records(std::string_view name, const Bytes& bytes) {
    std::vector<Record> records;
    for (const std::string& line : Body(ScanIdentified(name, bytes))) {
      const size_t at = line.find(" found at 0x");
      const size_t open = line.find("]  ");
      if (at == std::string::npos || open == std::string::npos || open > at) continue;
      records.push_back({line.substr(open + 3, at - open - 3),
                         int32_t(std::stoul(line.substr(at + 12), nullptr, 16))});
    }
    return records;
  }
  // The records at or after `from`, with positions made relative to it.
  static std::vector<Record> From(const std::vector<Record>& records, int32_t from) {
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.pos >= from) out.push_back({r.name, r.pos - from});
    return out;
  }
};

// BGL code of exactly n bytes (n even, at least 16): a model beginning, then no-ops.
inline Bytes CodeOf(size_t n) {
  Bytes b = StartCode();
  while (b.size() < n) noop(b);
  return b;
}

// Little-endian reads of the bytes a test got back.
inline int32_t S32(const Bytes& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}
inline uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline std::string Text(const Bytes& b, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data().data()) + at, n);
}

// Two DICT entries of an FS2002 model.
inline std::vector<DictEntry> TwoDictEntries() {
  DictEntry a{.uType = 1, .uOffset = 152, .uLen = 4,
              .guid = GuidBytes("{01234567-89AB-CDEF-0123-456789ABCDEF}")};
  DictEntry b{.uType = 4, .uOffset = 156, .uLen = 2,
              .guid = GuidBytes("{FEDCBA98-7654-3210-FEDC-BA9876543210}")};
  return {a, b};
}

// The sections of an FS2002 model (the designated form would leave members to warnings).
inline RiffParts Parts(std::vector<DictEntry> dict, RiffTool tool = RiffTool::Gmax,
                       std::string tool_text = {}, bool dict_section = true) {
  RiffParts p;
  p.tool = tool;
  p.tool_text = std::move(tool_text);
  p.dict = std::move(dict);
  p.dict_section = dict_section;
  return p;
}

}  // namespace zarc::test
