// A walk that no input can stall, send back or carry past the capacities of the object
// table, that never writes its input, and that meets every real file without harm.
#include <gtest/gtest.h>

#include <random>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"
#include "builder/ScanModels.h"
#include "scan/BGLLabel.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class RobustScan : public ScanFixture {
 protected:
  std::vector<std::string> ScanCode(const Bytes& code, uint16_t fsver, uint16_t tool) {
    return ScanCodeAs(code, fsver, tool);
  }
};

// The position at the end of a record, invalid or unknown line; -1 for other lines.
int64_t LinePosition(const std::string& line) {
  size_t at = line.rfind(" found at 0x");
  if (at == std::string::npos) return -1;
  return std::stoll(line.substr(at + 12), nullptr, 16);
}

TEST_F(RobustScan, FileWithoutBglCodeIsNotScanned) {
  BOF().object_count = 5;  // left as it was
  ScanAs("NOTHING.MDL", Bytes{1, 2, 3, 4}, {fs_Unknown, ds_Unknown, 0, 4});
  EXPECT_EQ(Console(), path_ + " has no BGL code.\n");
  EXPECT_EQ(zarc::Run().exit_status, 1);
  EXPECT_FALSE(HostFileExists(FExt(path_, ".LOG", true)));
  EXPECT_EQ(BOF().object_count, 5);
}

TEST_F(RobustScan, ScanNeverWritesItsInput) {
  ScanModel m = Fs98PartModel();
  // An input named like its own log: the log is not written over it.
  Write("MODEL.LOG", m.bytes);
  Get_mdl_regs(path_, mdl_regs());
  zarc::Run().ScaFileOutput = true;
  zarc::Run().ScaPath = path_;
  Scan();
  CloseAllFiles();
  EXPECT_EQ(ReadFileBytes(path_), m.bytes.data());
  EXPECT_EQ(BGL_count().RL_count, 3);  // the walk itself ran
}

TEST_F(RobustScan, ObjectTableKeepsItsCapacities) {
  Bytes objects;
  for (int i = 0; i < 2100; ++i) bgl_begin(objects, 0x800);
  std::vector<std::string> body = ScanCode(objects, fs_FS80, ds_gmax);
  EXPECT_EQ(body.size(), 2100u);  // every record is logged
  EXPECT_EQ(BOF().object_count, MaxObjectCount);

  Bytes parts;
  bgl_begin(parts, 0x800);
  for (int i = 0; i < 2100; ++i) point_list(parts, 0, 1, {0});
  ScanCode(parts, fs_FS80, ds_gmax);
  ASSERT_EQ(BOF().object_count, 1);
  EXPECT_EQ(BOF().BOF[0].part_count, MaxPartCount);
  EXPECT_EQ(BGL_count().DPL_count, 2100);

  Bytes points;
  noop(points);
  jump(points, 0);  // past the part, so that its vertex list does not end the object
  reslist(points, 0, {{1, 1, 1}, {2, 2, 2}});
  for (int i = 0; i < 2100; ++i) point(points, {1, 2, 3});
  const int32_t end = int32_t(points.size());
  noop(points);
  points.put_u16(4, uint16_t(end - 2));
  ScanCode(points, fs_FS98, ds_stock);
  ASSERT_EQ(BOF().object_count, 1);
  EXPECT_EQ(BOF().BOF[0].PART.at(0).xFAxFPos.size(), size_t(MaxxFAxCount));
}

TEST_F(RobustScan, LabelsBeyondTheListCapacityAreDropped) {
  constexpr int kJumps = 16400;  // to as many different positions
  Bytes c;
  for (int i = 0; i < kJumps; ++i) jump32(c, 6 * (kJumps - i) + 2 * i);
  for (int i = 0; i < kJumps; ++i) noop(c);
  std::vector<std::string> body = ScanCode(c, fs_FS98, ds_stock);
  size_t labels = 0;
  for (const std::string& line : body) labels += line.rfind(":L", 0) == 0;
  EXPECT_EQ(labels, size_t(max_LABEL_count));
  EXPECT_EQ(BGL_count().NOOP_count, kJumps);
}

TEST_F(RobustScan, EveryStepMovesForwardWhateverTheBytes) {
  std::mt19937 rng(12345);
  const Regs kinds[] = {{fs_FS98, ds_stock}, {fs_CBFS, ds_stock}, {fs_CBFS, ds_SCASM},
                        {fs_FS2J, ds_FSDS}, {fs_FS80, ds_gmax}, {fs_FS90, ds_gmax}};
  for (int round = 0; round < 12; ++round) {
    Bytes code;
    // Random words, with a fair share of opcodes whose lengths or offsets come from the data.
    static constexpr uint8_t kOpcodes[] = {0x00, 0x0D, 0x1A, 0x29, 0x40, 0x43, 0xAA, 0xBF,
                                           0x01, 0x03, 0xB5, 0xB7, 0xB9, 0x22, 0x88, 0x8A};
    for (int i = 0; i < 3000; ++i) {
      if (rng() % 3 == 0) {
        code.u16(kOpcodes[rng() % sizeof kOpcodes]);
      } else {
        code.u16(uint16_t(rng()));
      }
    }
    for (const Regs& kind : kinds) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " version " << kind.FSVer
                                        << " tool " << kind.DSVer);
      std::vector<std::string> body = ScanCode(code, kind.FSVer, kind.DSVer);
      int64_t last = -1;
      for (const std::string& line : body) {
        int64_t p = LinePosition(line);
        if (p < 0) continue;
        ASSERT_GT(p, last) << line;
        last = p;
      }
    }
  }
}

TEST_F(RobustScan, LongRunsWithoutAnOpcodeCostOnePass) {
  // 64 KB of words that are no opcode, with no table end after them: each byte is one
  // unknown opcode, and the search for a table end must not start over at each of them.
  Bytes c;
  c.fill(65536, 0xFF);
  std::vector<std::string> body = ScanCode(c, fs_CBFS, ds_stock);
  EXPECT_EQ(BGL_count().UNKNOWN_count, 65535);  // the count stays at its largest value
  EXPECT_GE(body.size(), 65535u);

  Bytes bf;
  for (int i = 0; i < 20000; ++i) op_0xBF(bf);  // none is followed by a vertex list
  ScanCode(bf, fs_FS90, ds_gmax);
  EXPECT_EQ(BGL_count().UNKNOWN_count, 39999);  // each word twice; the last half is the end
}

TEST_F(RobustScan, EveryRealFileScansAsModelAndAsScenery) {
  const char* files[] = {"scenery/YYZ05.BGL", "scenery/YYZ06L.BGL", "scenery/YYZ15L.BGL",
                         "foreign/GMAXTEST.MDL", "foreign/KTST_V5.BGL"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    std::string path = RealData(f);
    if (path.empty()) GTEST_SKIP() << "no real data";
    Bytes b;
    b.append(ReadFileBytes(path));
    for (const char* name : {"REAL.MDL", "REAL.BGL"}) {
      SCOPED_TRACE(name);
      std::vector<std::string> log = ScanIdentified(name, b);
      if (log.empty()) {  // identification found no code in it
        EXPECT_EQ(Console(), path_ + " has no BGL code.\n");
      } else {
        EXPECT_EQ(log.front(), ";BGL Opcodes log file created by ZARC Version Beta117");
      }
      EXPECT_EQ(ReadFileBytes(path_), b.data());
    }
  }
}

}  // namespace
}  // namespace zarc::test
