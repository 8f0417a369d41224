// File operations by path: values at offsets, ranges, whole files, presence, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/BGLCode.h"
#include "builder/Builder.h"

namespace zarc {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::TempDir;

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_OS();
    ResetRunState();
    SetConsole(&console);
  }
  void TearDown() override {
    SetConsole(nullptr);
    Reset_OS();
    ResetRunState();
  }
  Bytes Counting(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.u8(uint8_t(i * 7 + i / 256));
    return b;
  }
  TempDir dir;
  CaptureConsole console;
};

TEST_F(FileOps, ValuesAtOffsetsLittleEndian) {
  std::string f = dir.write("A.BIN", Bytes{}.u16(0xBEEF).s32(-2).u8(0x11));
  EXPECT_EQ(Get_VAR16(f, 0), 0xBEEF);
  EXPECT_EQ(Get_VAR32(f, 2), -2);
  EXPECT_EQ(Get_VAR16(f, 6), 0x0011);  // the byte past the end reads as zero
  EXPECT_EQ(Get_VAR32(f, 100), 0);
  EXPECT_EQ(Get_VAR32(f, -4), 0);
  EXPECT_EQ(Get_VAR32(dir.file("MISSING.BIN"), 0), 0);
  EXPECT_EQ(FSize(f), 7);
  EXPECT_EQ(FSize(dir.file("MISSING.BIN")), 0);

  Put_VAR16(f, 0x1234, 7);  // at the size: extends by two
  EXPECT_EQ(FSize(f), 9);
  Put_VAR32(f, 0x01020304, 1);
  Put_String(f, "xy", 0);
  EXPECT_EQ(ReadFileBytes(f), (Bytes{'x', 'y', 3, 2, 1, 0xFF, 0x11, 0x34, 0x12}.data()));
  EXPECT_TRUE(WriteFailures().empty());
}

TEST_F(FileOps, ReadsPastTheEndGiveZerosNeverOldBytes) {
  std::string f = dir.write("A.BIN", Bytes{1, 2, 3});
  uint8_t buf[8];
  std::memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(ReadAt(f, 1, buf, 8), 2);
  const uint8_t want[8] = {2, 3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, want, 8), 0);
  std::memset(buf, 0xCC, sizeof buf);
  EXPECT_EQ(ReadAt(f, -1, buf, 8), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(Get_CharStrZ(f, 2), "\x03");
}

TEST_F(FileOps, NegativePositionOrCountDoesNothing) {
  std::string f = dir.write("A.BIN", Bytes{1, 2, 3});
  Put_VAR32(f, 7, -1);
  FileFill(f, -5, 4);
  FileFill(f, 0, -4);
  std::string d = dir.file("D.BIN");
  FileSplit(f, d, -1, 2);
  FileSplit(f, d, 0, -2);
  EXPECT_FALSE(test::HostFileExists(d));
  EXPECT_FALSE(WriteAt(f, 0, "x", -1));
  EXPECT_FALSE(AppendTo(f, "x", -1));
  EXPECT_EQ(ReadFileBytes(f), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(WriteFailures().empty());
}

TEST_F(FileOps, FileFillWritesZerosAtMostOneBlock) {
  std::string f = dir.write("A.BIN", Bytes{}.fill(4, 0xFF));
  FileFill(f, 2, 4);
  EXPECT_EQ(ReadFileBytes(f), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
  FileFill(f, 0, 100000);  // a count past the buffer stops at 65535
  EXPECT_EQ(FSize(f), 65535);
}

TEST_F(FileOps, EraseCreatesOrEmpties) {
  std::string f = dir.write("A.BIN", Bytes{1, 2, 3});
  FileErase(f);
  EXPECT_EQ(ReadFileBytes(f).size(), 0u);
  std::string g = dir.file("NEW.BIN");
  FileErase(g);
  EXPECT_TRUE(test::HostFileExists(g));
  EXPECT_EQ(FSize(g), 0);
}

TEST_F(FileOps, SplitAppendsARangeCutAtTheEndOfTheSource) {
  Bytes src = Counting(200);
  std::string s = dir.write("S.BIN", src);
  std::string d = dir.file("D.BIN");
  FileSplit(s, d, 0, 0);  // count 0 creates dst, appends nothing
  EXPECT_TRUE(test::HostFileExists(d));
  EXPECT_EQ(FSize(d), 0);
  FileSplit(s, d, 10, 5);
  FileSplit(s, d, 190, 50);  // runs past the end: only what src holds
  FileSplit(s, d, 500, 5);   // starts past the end: nothing
  std::vector<uint8_t> want = src.slice(10, 5);
  auto tail = src.slice(190, 10);
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadFileBytes(d), want);
}

TEST_F(FileOps, SplitOfMoreThanOneBlock) {
  Bytes src = Counting(70000);
  std::string s = dir.write("S.BIN", src);
  std::string d = dir.write("D.BIN", Bytes{9});
  FileSplit(s, d, 0, 70000);  // one block of 65535 and one of 4465
  std::vector<uint8_t> want{9};
  want.insert(want.end(), src.data().begin(), src.data().end());
  EXPECT_EQ(ReadFileBytes(d), want);
  FileSplit(s, d, 65000, 200000);
  EXPECT_EQ(FSize(d), 1 + 70000 + 5000);
}

TEST_F(FileOps, SplitOfAFileOntoItself) {
  std::string f = dir.write("S.BIN", Bytes{1, 2, 3});
  FileSplit(f, f, 0, 3);
  FileAdd(f, f);
  EXPECT_EQ(ReadFileBytes(f), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST_F(FileOps, CopyReplacesALongerFileAndNeverTouchesItself) {
  std::string s = dir.write("S.BIN", Bytes{1, 2, 3});
  std::string d = dir.write("D.BIN", Counting(1000));
  FileCopy(s, d);
  EXPECT_EQ(ReadFileBytes(d), (std::vector<uint8_t>{1, 2, 3}));
  FileCopy(s, s);
  EXPECT_EQ(ReadFileBytes(s), (std::vector<uint8_t>{1, 2, 3}));
  // the same file under another spelling of its path
  FileCopy(dir.file("s.bin"), s);
  EXPECT_EQ(ReadFileBytes(s), (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(::link(s.c_str(), dir.file("HARD.BIN").c_str()), 0);
  FileCopy(dir.file("HARD.BIN"), s);
  EXPECT_EQ(ReadFileBytes(s), (std::vector<uint8_t>{1, 2, 3}));
  FileCopy(dir.file("MISSING.BIN"), d);  // a missing source gives an empty copy
  EXPECT_EQ(ReadFileBytes(d).size(), 0u);
}

TEST_F(FileOps, CombineWhateverTheDestinationIs) {
  std::string a = dir.write("A.BIN", Bytes{1, 2});
  std::string b = dir.write("B.BIN", Bytes{3, 4, 5});
  std::string d = dir.write("D.BIN", Counting(50));
  FileCombine(a, b, d);
  EXPECT_EQ(ReadFileBytes(d), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  FileCombine(a, b, a);  // onto the first part: the second is appended
  EXPECT_EQ(ReadFileBytes(a), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  dir.write("A.BIN", Bytes{1, 2});
  Reset_OS();
  FileCombine(a, b, b);  // onto the second part: it is kept before dst is emptied
  EXPECT_EQ(ReadFileBytes(b), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(FileOps, CharFieldsFromAFile) {
  std::string f = dir.write("T.BIN", Bytes{}.strz("HELLO").str("WORLD"));
  EXPECT_EQ(Get_CharStrZ(f, 0), "HELLO");
  EXPECT_EQ(Get_CharStrZ(f, 6), "WORLD");  // fewer than 256 bytes at the end
  EXPECT_EQ(Get_CharStrZ(f, 50), "");
  EXPECT_EQ(Get_CharStrN(f, 6, 10), "WORLD");
  EXPECT_EQ(Get_CharStrN(f, 6, 3), "WOR");
  EXPECT_EQ(Get_CharStrN(f, 3, 4), std::string("LO\0W", 4));
  EXPECT_EQ(Get_CharStrN(f, 20, 4), "");
  EXPECT_EQ(Get_CharStrN(f, -1, 4), "");
  std::string g = dir.write("L.BIN", Bytes{}.fill(300, 'A'));
  EXPECT_EQ(Get_CharStrZ(g, 0), std::string(254, 'A'));
  EXPECT_EQ(Get_CharStrN(g, 0, 300), std::string(255, 'A'));
  EXPECT_EQ(FExtStr("C:\\X\\PLANE.MDL"), ".MDL");
  EXPECT_EQ(FExtStr("PLANE"), "");
}

TEST_F(FileOps, CheckPathReportsAndStopsTheRun) {
  std::string f = dir.write("HERE.MDL", Bytes{1});
  EXPECT_TRUE(CheckPath(f));
  EXPECT_TRUE(CheckPath(dir.file("here.mdl")));
  EXPECT_EQ(console.Text(), "");
  EXPECT_FALSE(zarc::Run().stop_run);

  const std::string missing = dir.file("GONE.MDL");
  EXPECT_FALSE(CheckPath(missing));
  EXPECT_EQ(console.Text(), missing + " not found.\n");
  EXPECT_TRUE(zarc::Run().stop_run);
  EXPECT_EQ(zarc::Run().exit_status, 1);

  console.Clear();
  EXPECT_FALSE(CheckPath(""));
  EXPECT_EQ(console.Text(), " not found.\n");
  console.Clear();
  EXPECT_FALSE(CheckPath(dir.path()));  // a directory is no file
  EXPECT_FALSE(FExist(dir.path()));
  EXPECT_FALSE(FExist("/dev/null"));  // nor is a device
}

// A file that can be read but not written must still be found.
TEST_F(FileOps, AReadOnlyFileIsFound) {
  std::string f = dir.write("RO.MDL", Bytes{1, 2});
  ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
  int probe = ::open(f.c_str(), O_RDWR);
  if (probe >= 0) ::close(probe);
  // As root the permission bits do not stop a writer; the running test binary does (the
  // kernel refuses to write an executable that is running).
  std::string target = f;
  if (probe >= 0) {
    target = "/proc/self/exe";
    int p2 = ::open(target.c_str(), O_RDWR);
    if (p2 >= 0) {
      ::close(p2);
      GTEST_SKIP() << "no file here that can be read but not written";
    }
  }
  EXPECT_TRUE(FExist(target));
  EXPECT_TRUE(CheckPath(target));
  EXPECT_GT(FSize(target), 0);
  EXPECT_FALSE(zarc::Run().stop_run);
  uint8_t b[2];
  ReadAt(target, 0, b, 2);
  Put_VAR16(target, 0, 0);  // writing it fails and is recorded
  ASSERT_EQ(WriteFailures().size(), 1u);
  EXPECT_EQ(WriteFailures()[0], target);
}

TEST_F(FileOps, EveryFailedOutputIsRecordedOnce) {
  std::string nodir = dir.file("NODIR/OUT.BIN");
  FileErase(nodir);
  Put_VAR32(nodir, 1, 0);
  FileSplit(dir.write("S.BIN", Bytes{1}), dir.file("NODIR/X.BIN"), 0, 1);
  Put_VAR16(dir.file("MISSING.BIN"), 1, 0);  // patching a file that is not there
  TextFile t;
  EXPECT_FALSE(t.Create(dir.path()));  // a directory cannot be a text file
  ASSERT_EQ(WriteFailures().size(), 4u);
  EXPECT_EQ(WriteFailures()[0], nodir);
  EXPECT_EQ(WriteFailures()[1], dir.file("NODIR/X.BIN"));
  EXPECT_EQ(WriteFailures()[2], dir.file("MISSING.BIN"));
  EXPECT_EQ(WriteFailures()[3], dir.path());
  Reset_OS();
  EXPECT_TRUE(WriteFailures().empty());
}

}  // namespace
}  // namespace zarc
