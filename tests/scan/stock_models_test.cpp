// The stock FS98 aircraft of the shared real data: identified as their sources say, and
// walked record for record as the simulator's own length table walks them.
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bgl/BGLClass.h"
#include "bgl/SimLengthsTsv.h"
#include "scan/BGLScan.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// A model row of SOURCES.tsv: its file, code range and the opcodes it holds that the
// catalogue lacks, all read from the row's description.
struct StockModel {
  std::string file;
  int32_t code_start = 0, code_end = 0;
  std::set<unsigned> lacking;
};

std::vector<StockModel> ReadStockModels() {
  std::vector<StockModel> models;
  const std::string sources = RealData("SOURCES.tsv");
  if (sources.empty()) return models;
  std::ifstream in(sources);
  std::string line;
  const std::regex range("code (0x[0-9A-Fa-f]+)\\.\\.(0x[0-9A-Fa-f]+)");
  const std::regex holds("holds the opcodes? ([^;]*) that the catalogue lacks");
  const std::regex opcode("0x[0-9A-Fa-f]+");
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    StockModel m;
    std::string kind;
    std::getline(cols, m.file, '\t');
    std::getline(cols, kind, '\t');
    if (m.file.rfind("models/", 0) != 0) continue;
    std::smatch r;
    if (!std::regex_search(kind, r, range)) continue;
    m.code_start = int32_t(std::stol(r[1], nullptr, 16));
    m.code_end = int32_t(std::stol(r[2], nullptr, 16));
    if (std::regex_search(kind, r, holds)) {
      const std::string list = r[1];
      for (std::sregex_iterator it(list.begin(), list.end(), opcode), end; it != end; ++it)
        m.lacking.insert(unsigned(std::stoul(it->str(), nullptr, 16)));
    }
    models.push_back(m);
  }
  return models;
}

// The position of an opcode or unknown-opcode line, or -1.
int64_t RecordPosition(const std::string& line) {
  const size_t at = line.rfind(" found at 0x");
  if (at == std::string::npos) return -1;
  return std::stoll(line.substr(at + 12), nullptr, 16);
}

// The statements of the source's code block: lines between "Area( R )" and the last "EndA"
// that begin with a keyword (continuation lines begin with a number or a parenthesis).
size_t Statements(const std::vector<std::string>& sca) {
  const auto area = std::find(sca.begin(), sca.end(), "Area( R )");
  const auto end = std::find(sca.rbegin(), sca.rend(), "EndA");
  if (area == sca.end() || end == sca.rend()) return 0;
  return size_t(std::count_if(area + 1, end.base() - 1, [](const std::string& line) {
    const size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && std::isalpha(static_cast<unsigned char>(line[first]));
  }));
}

class StockModels : public ScanFixture {};

TEST_F(StockModels, WalkedAsTheSimulatorWalksThem) {
  const std::vector<TsvLengthRow> table = ReadSimLengthsTsv();
  const std::vector<StockModel> models = ReadStockModels();
  if (table.empty() || models.empty()) GTEST_SKIP() << "no length table or no stock models";
  for (const StockModel& m : models) {
    SCOPED_TRACE(m.file);
    const std::string path = RealData(m.file);
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> file = ReadFileBytes(path);
    zarc::Run().ScaFileOutput = true;
    zarc::Run().ScaPath = dir_.file("STOCK.SCA");
    const std::vector<std::string> log = ScanIdentified("STOCK.MDL", Bytes{}.append(file));

    // Identified as the sources say: an FS98 model of the FSIM layout, made by the simulator's
    // makers, with its code where they say.
    const mdl_registers& r = mdl_regs();
    EXPECT_EQ(r.FSVer, fs_FSIM);
    EXPECT_EQ(r.DSVer, ds_stock);
    EXPECT_EQ(r.BGL_start, m.code_start);
    EXPECT_EQ(r.BGL_end, m.code_end);

    // The simulator's own walk ends exactly at the end of the code.
    const TsvWalk walk = WalkByTsv(table, file, m.code_start, m.code_end);
    EXPECT_EQ(walk.end, m.code_end);

    // One log line per record, at exactly the records of that walk.
    std::vector<int64_t> logged;
    std::vector<std::string> unknown;
    for (const std::string& line : Body(log)) {
      const int64_t p = RecordPosition(line);
      if (p < 0) continue;
      logged.push_back(p);
      if (line.find("Unknown BGL Opcodes") != std::string::npos) unknown.push_back(line);
      EXPECT_EQ(line.find("Invalid BGL Opcodes"), std::string::npos) << line;
    }
    ASSERT_EQ(logged.size(), walk.starts.size());
    for (size_t i = 0; i < logged.size(); ++i)
      ASSERT_EQ(logged[i], walk.starts[i]) << "record " << i;
    // Every jump and call target the walk met is the start of a record.
    const std::set<int64_t> starts(walk.starts.begin(), walk.starts.end());
    size_t labels = 0;
    for (const std::string& line : Body(log)) {
      if (line.rfind(":L", 0) != 0) continue;
      ++labels;
      EXPECT_TRUE(starts.count(std::stoll(line.substr(2), nullptr, 16))) << line;
    }
    EXPECT_GT(labels, 0u);

    // The unknown lines are exactly the records the catalogue lacks, and those are the
    // opcodes the sources name.
    std::vector<std::string> lacking;
    std::map<unsigned, uint16_t> counts;
    std::set<unsigned> seen;
    for (int64_t p : walk.starts) {
      const unsigned op = file[size_t(p)] | (file[size_t(p) + 1] << 8);
      ++counts[op];
      if (Get_opcode_info(uint16_t(op), fs_FSIM) == nullptr) {
        lacking.push_back(Unknown(0, Hex(int32_t(op)), int32_t(p)));
        seen.insert(op);
      }
    }
    EXPECT_EQ(seen, m.lacking);
    ASSERT_EQ(unknown.size(), lacking.size());
    for (size_t i = 0; i < unknown.size(); ++i) {
      // The depth of the line is the log's business; its text and position are compared.
      EXPECT_EQ(unknown[i].substr(unknown[i].find('.')), lacking[i].substr(lacking[i].find('.')));
    }
    EXPECT_EQ(BGL_count().INVALID_count, 0);
    EXPECT_EQ(BGL_count().UNKNOWN_count, lacking.size());

    // The summary counts every kind of record the walk met.
    const std::vector<std::string> summary = Summary(log);
    for (const auto& [op, n] : counts) {
      const opcode_info* info = Get_opcode_info(uint16_t(op), fs_FSIM);
      if (info == nullptr || info->row == nullptr) continue;
      std::ostringstream expected;
      expected << ";" << std::setw(5) << n << " " << info->name << " found.";
      EXPECT_NE(std::find(summary.begin(), summary.end(), expected.str()), summary.end())
          << expected.str();
    }

    // The source keeps each of those records byte for byte.
    const std::vector<std::string> sca = SplitLines(ReadFileText(zarc::Run().ScaPath));
    size_t records = 0;
    for (size_t i = 0; i < sca.size(); ++i) {
      std::smatch h;
      static const std::regex head(
          "^ *;Unknown BGL Opcode \\(0x([0-9A-F]+)\\) found at 0x([0-9A-F]+) \\(([0-9]+) bytes\\)$");
      if (!std::regex_match(sca[i], h, head)) continue;
      ++records;
      const size_t at = std::stoul(h[2].str(), nullptr, 16);
      const size_t n = std::stoul(h[3].str());
      ASSERT_LE(at + n, file.size());
      std::vector<uint8_t> bytes;
      static const std::regex word("0x([0-9A-F]+)");
      for (size_t j = i + 1; j < sca.size() && bytes.size() < n; ++j) {
        const bool last = sca[j].find(";last byte") != std::string::npos;
        for (std::sregex_iterator it(sca[j].begin(), sca[j].end(), word), end; it != end; ++it) {
          const unsigned v = unsigned(std::stoul((*it)[1].str(), nullptr, 16));
          bytes.push_back(uint8_t(v));
          if (!last) bytes.push_back(uint8_t(v >> 8));
        }
      }
      EXPECT_EQ(bytes, std::vector<uint8_t>(file.begin() + long(at), file.begin() + long(at + n)))
          << sca[i];
    }
    EXPECT_EQ(records, lacking.size());

    // One statement per record (labels, remarks and comments aside), but for the records
    // whose handler writes none.
    size_t silent = 0;
    for (int64_t p : walk.starts) {
      const uint16_t op = uint16_t(file[size_t(p)] | (file[size_t(p) + 1] << 8));
      const OpcodeHandler* h = Get_Opcode_Handler(op, fs_FSIM);
      if (h != nullptr && h->handle == nullptr && h->source == nullptr) ++silent;
    }
    EXPECT_EQ(Statements(sca), walk.starts.size() - silent);
  }
}

}  // namespace
}  // namespace zarc::test
