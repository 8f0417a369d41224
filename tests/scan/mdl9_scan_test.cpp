// The FS2004 models in the MDL9 form of the shared real data: their material and vertex list
// sections and their BGL code walked to the end, every record logged, none unknown or invalid,
// each draw list a part of the one object.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scan/BGLScan.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

uint16_t WordOf(const std::vector<uint8_t>& d, size_t at) {
  return uint16_t(d[at] | d[at + 1] << 8);
}

// The records of a code section by the lengths the records themselves give: the list heads'
// counts, the draw lists' index counts; 0xC4 is its word and one index.
std::vector<int64_t> Records(const std::vector<uint8_t>& d, int64_t from, int64_t to) {
  std::vector<int64_t> starts;
  for (int64_t p = from; p + 2 <= to;) {
    starts.push_back(p);
    const uint16_t op = WordOf(d, size_t(p));
    const int64_t n = WordOf(d, size_t(p) + 2);
    int64_t length = 0;
    switch (op) {
      case 0x22: case 0xBD: length = 2; break;
      case 0xC4: length = 4; break;
      case 0x8A: case 0xB8: length = 6; break;
      case 0xB5: length = 8 + 32 * n; break;
      case 0xB6: length = 8 + 68 * n; break;
      case 0xB9: length = 8 + 2 * WordOf(d, size_t(p) + 6); break;
      default: ADD_FAILURE() << "opcode " << op << " at " << p; return starts;
    }
    p += length;
    if (p == to) return starts;
  }
  ADD_FAILURE() << "the records do not end at " << to;
  return starts;
}

struct Mdl9Case {
  const char* file;
  int32_t mate, vert, code, code_end;  // section data starts and the code's end
  uint16_t parts;
};

class Mdl9Scan : public ScanFixture {};

TEST_F(Mdl9Scan, SectionsAndCodeWalkedToTheirEnds) {
  const Mdl9Case cases[] = {{"models/BOX_FS9.MDL", 0xD8, 0x12E, 0x440, 0x4A6, 1},
                            {"models/LEADINFLASH_FS9.MDL", 0xD8, 0x3D6, 0x768, 0x95A, 10}};
  for (const Mdl9Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file = ReadFileBytes(RealData(c.file));
    if (file.empty()) GTEST_SKIP() << "no real data";
    zarc::Run().ScaFileOutput = true;
    zarc::Run().ScaPath = dir_.file("MDL9.SCA");
    const std::vector<std::string> log = ScanIdentified("MDL9.MDL", Bytes{}.append(file));
    ASSERT_EQ(mdl_regs().BGL_start, c.code);

    // Each section's records, in the order walked: the lists, then the code.
    std::vector<int64_t> want;
    for (const auto& [from, to] : {std::pair<int64_t, int64_t>{c.mate, WordOf(file, c.mate - 4) + c.mate},
                                   {c.vert, WordOf(file, c.vert - 4) + c.vert},
                                   {c.code, c.code_end}}) {
      const std::vector<int64_t> r = Records(file, from, to);
      want.insert(want.end(), r.begin(), r.end());
    }
    std::vector<int64_t> logged;
    for (const std::string& line : Body(log)) {
      EXPECT_EQ(line.find("Unknown BGL Opcodes"), std::string::npos) << line;
      EXPECT_EQ(line.find("Invalid BGL Opcodes"), std::string::npos) << line;
      if (line.find("_SECTION found at") != std::string::npos) continue;
      const size_t at = line.rfind(" found at 0x");
      if (at != std::string::npos) logged.push_back(std::stoll(line.substr(at + 12), nullptr, 16));
    }
    EXPECT_EQ(logged, want);
    EXPECT_EQ(BGL_count().UNKNOWN_count, 0);
    EXPECT_EQ(BGL_count().INVALID_count, 0);
    EXPECT_EQ(BGL_count().TRANMX_count, 1);
    ASSERT_EQ(BOF().BOF.size(), 1u);
    EXPECT_EQ(BOF().BOF[0].part_count, c.parts);
    EXPECT_EQ(BOF().BOF[0].VLFPos, c.vert);
    EXPECT_EQ(BOF().BOF[0].MLFPos, c.mate);
    for (const BGL_PART_FPos& p : BOF().BOF[0].PART) EXPECT_GT(p.DTLFPos, 0);

    // The source has the lists and the record that names the matrix.
    const std::string sca = ReadFileText(zarc::Run().ScaPath);
    EXPECT_NE(sca.find(";MATE_SECTION found at 0xD0"), std::string::npos);
    EXPECT_NE(sca.find("MaterialList("), std::string::npos);
    EXPECT_NE(sca.find("VertexList("), std::string::npos);
    EXPECT_NE(sca.find(";TranMatrix( 0 )"), std::string::npos) << sca;
    // The sections without code stand as tables of comments before the code.
    const size_t tran = sca.find(";TRAN_SECTION found at 0x" + Hex(c.code_end) + ", 64 bytes\n;  matrix 0\n");
    EXPECT_NE(tran, std::string::npos) << sca;
    EXPECT_LT(tran, sca.find(";MATE_SECTION"));
    EXPECT_NE(sca.find(";ISFT_SECTION found at 0x38, 32 bytes\n;  00: 4D 61 6B 65"), std::string::npos);
    EXPECT_NE(sca.find(";SCEN_SECTION found at 0x"), std::string::npos);
    EXPECT_NE(sca.find(";ANIC_SECTION found at 0x"), std::string::npos);
  }
}


TEST_F(Mdl9Scan, RecordOfUnknownLengthStopsTheWalk) {
  std::vector<uint8_t> file = ReadFileBytes(RealData("models/BOX_FS9.MDL"));
  if (file.empty()) GTEST_SKIP() << "no real data";
  file[0x444] = 0xC7;  // the BGL_CALL32 becomes a word of no known record
  const std::vector<std::string> body = Body(ScanIdentified("STOP.MDL", Bytes{}.append(file)));
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[body.size() - 2], Unknown(0, "C7", 0x444));
  EXPECT_EQ(body.back(), "length of the record at 0x0444 not known: the walk stops there");
  EXPECT_NE(Console().find("length of the record at 0x0444 not known"), std::string::npos);
  EXPECT_EQ(BGL_count().UNKNOWN_count, 1);
  EXPECT_EQ(BGL_count().DTL_count, 0);  // nothing behind it was read as a record
}

}  // namespace
}  // namespace zarc::test
