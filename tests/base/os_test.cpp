// The platform layer: path mapping, the byte-file cache, text files, external programs, time.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "base/BGLCode.h"
#include "base/Timer.h"
#include "builder/Builder.h"

namespace zarc {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::ReadFileText;
using test::TempDir;

// Fixture for tests against process-wide platform state: the file cache, the recorded failures and
// the console. Reset_OS runs on both sides of a test so that nothing held for one temporary
// directory is still there when the next test starts.
class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_OS();
    SetConsole(&console);
  }
  void TearDown() override {
    // The console capture is a member and is destroyed after TearDown, so the global pointer to it
    // has to be dropped here first.
    SetConsole(nullptr);
    Reset_OS();
  }
  // ASSERT_EQ in a helper returns only from the helper: a failed mkdir marks the test as failed,
  // but the test body goes on.
  void Mkdir(std::string_view name) { ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0); }
  std::string Touch(std::string_view name) { return dir.write(name, Bytes{1}); }
  TempDir dir;
  CaptureConsole console;
};

// The access mode of every descriptor this process holds on a host file (-1 when none).
std::vector<int> OpenModes(const std::string& host) {
  std::vector<int> modes;
  // Linux lists each open descriptor as a symbolic link to what it is open on, so the link text
  // has to equal host exactly, letter case included.
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return modes;
  while (dirent* e = ::readdir(d)) {
    std::string fd = e->d_name;
    if (fd == "." || fd == "..") continue;
    char buf[4096];
    // readlink adds no terminating zero, hence the string is built from the returned length n.
    ssize_t n = ::readlink(("/proc/self/fd/" + fd).c_str(), buf, sizeof buf - 1);
    if (n <= 0 || std::string(buf, size_t(n)) != host) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd);
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        // fdinfo prints the flags in octal, and O_ACCMODE keeps just the access bits: 0100002
        // gives 2, which is O_RDWR.
        modes.push_back(int(std::strtol(octal.c_str(), nullptr, 8)) & O_ACCMODE);
      }
    }
  }
  ::closedir(d);
  // The vector is empty when no descriptor is open on host; the read-only test relies on that
  // after CloseAllFiles.
  return modes;
}

// Counts descriptors by prefix where OpenModes wants one exact path. The entries "." and ".." need
// no test of their own, because readlink fails on a directory and gives n = -1.
size_t OpenFilesUnder(const std::string& prefix) {
  size_t count = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(d)) {
    char buf[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), buf, sizeof buf);
    // rfind with position 0 can match only at the start, so this asks whether the link target
    // begins with prefix.
    if (n > 0 && std::string(buf, size_t(n)).rfind(prefix, 0) == 0) ++count;
  }
  ::closedir(d);
  return count;
}

TEST_F(Platform, PathsMatchEachComponentIgnoringCase) {
  Mkdir("SubDir");
  std::string model = dir.write("SubDir/Model.mdl", Bytes{1});
  // An empty host means that no host path can be formed. Components that exist take their spelling
  // on disk, while a missing last one keeps the caller's: SUBDIR\NEW.SCA becomes SubDir/NEW.SCA.
  // Backslashes separate components as slashes do, and a "." component is kept.
  struct Case { std::string program; std::string host; } cases[] = {
      {dir.file("SubDir/Model.mdl"), model},
      {dir.file("SUBDIR/MODEL.MDL"), model},
      {dir.file("subdir\\model.MDL"), model},
      {dir.file("SUBDIR\\NEW.SCA"), dir.file("SubDir/NEW.SCA")},  // new: named as formed
      {dir.file("NODIR/NEW.SCA"), ""},                           // its directory is missing
      {dir.file("SUBDIR/./MODEL.MDL"), dir.file("SubDir/./Model.mdl")},
      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(HostPath(c.program), c.host) << c.program;
}

TEST_F(Platform, ExactNameFirstAndNoGuessWhenCaseAlone_IsAmbiguous) {
  std::string lower = Touch("a.txt");
  std::string upper = Touch("A.TXT");
  EXPECT_EQ(HostPath(lower), lower);
  EXPECT_EQ(HostPath(upper), upper);
  // "a.TXT" equals both files but for case and neither exactly, so reading and writing alike must
  // refuse to choose.
  for (bool writing : {false, true}) {
    PathLookup l = LookupPath(dir.file("a.TXT"), writing);  // two candidates: none is taken
    EXPECT_EQ(l.state, PathState::kAmbiguous);
    EXPECT_EQ(l.host, "");
  }
  EXPECT_FALSE(FExist(dir.file("a.TXT")));
  EXPECT_FALSE(CreateEmpty(dir.file("a.TXT")));
  // The refused CreateEmpty must not have emptied one of the two candidates.
  EXPECT_EQ(ReadFileBytes(lower), Bytes{1}.data());
}

// Reading: the exact name, else the one equal to it but for case, else for a "~n" name the one
// long name whose short form it can be. Writing never takes a short or a longer name.
TEST_F(Platform, ShortNamesFindTheOneLongNameTheyStandFor) {
  std::string lng = Touch("LongFileName.mdl");
  Touch("Other name.txt");
  // Dots before the last one and spaces do not count in a short name: "my.big.model" is compared
  // as MYBIGMODEL, whose first six letters give MYBIGM~1.
  Touch("my.big.model.mdl");
  Mkdir("Long Directory");
  std::string inner = dir.write("Long Directory/inner.bin", Bytes{2});
  // Each row has the path asked for, then the host path for reading and for writing. LONGFI~1.MDL
  // reads LongFileName.mdl, yet writing keeps LONGFI~1.MDL as a new name, so an output cannot land
  // on a file that merely resembles it. The digit after "~" is not tied to an order of files, as
  // the "~2" row shows, but the extension must agree.
  struct Case { std::string program; std::string read; std::string write; } cases[] = {
      {dir.file("LONGFI~1.MDL"), lng, dir.file("LONGFI~1.MDL")},  // the "~1" form
      {dir.file("longfi~2.mdl"), lng, dir.file("longfi~2.mdl")},
      {dir.file("LONGFILE.MDL"), dir.file("LONGFILE.MDL"), dir.file("LONGFILE.MDL")},  // no cut
      {dir.file("LONGFI~1.SCA"), dir.file("LONGFI~1.SCA"), dir.file("LONGFI~1.SCA")},
      {dir.file("LONGF~1.MDL"), dir.file("LONGF~1.MDL"), dir.file("LONGF~1.MDL")},  // too short
      {dir.file("LONGFILENAME.MDL"), lng, lng},  // equal but for case
      {dir.file("OTHERN~1.TXT"), dir.file("Other name.txt"), dir.file("OTHERN~1.TXT")},
      {dir.file("MYBIGM~1.MDL"), dir.file("my.big.model.mdl"), dir.file("MYBIGM~1.MDL")},
      {dir.file("LONGDI~1/INNER.BIN"), inner, inner},  // a directory is looked up as for reading
      {dir.file("LONGDIRE/INNER.BIN"), "", ""},  // "LongDire" is no name of "Long Directory"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPath(c.program), c.read) << c.program;
    EXPECT_EQ(HostPathForWriting(c.program), c.write) << c.program;
  }
}

TEST_F(Platform, AnAmbiguousShortNameFindsNothing) {
  Touch("LongFileName.mdl");
  Touch("LongFileOther.mdl");
  // Both long names start with LONGFI and end in .MDL, so the short form fits two files and
  // neither is taken.
  EXPECT_EQ(LookupPath(dir.file("LONGFI~1.MDL"), false).state, PathState::kAmbiguous);
  EXPECT_FALSE(FExist(dir.file("LONGFI~1.MDL")));
  // A name without "~" matches no longer name, so it is simply missing.
  EXPECT_EQ(LookupPath(dir.file("LONGFILE.MDL"), false).state, PathState::kMissing);
  Mkdir("Long Dir One");
  Mkdir("Long Dir Two");
  // The lookup is for writing, but the directory part still follows the reading rules, so two
  // fitting directories make the whole path ambiguous.
  EXPECT_EQ(LookupPath(dir.file("LONGDI~1/X.MDL"), true).state, PathState::kAmbiguous);
}

TEST_F(Platform, APathTheHostCannotTakeIsTooLong) {
  // The name is 304 bytes long, and Linux file systems commonly take at most 255 in one component.
  // That must be told apart from a file that is just missing.
  EXPECT_EQ(LookupPath(dir.file(std::string(300, 'N') + ".MDL"), false).state,
            PathState::kTooLong);
  // None of these SUB directories exists, yet the answer has to be kTooLong and not a missing
  // directory.
  std::string deep = dir.path();
  while (deep.size() < PATH_MAX) deep += "SUB/";
  EXPECT_EQ(LookupPath(deep + "A.MDL", true).state, PathState::kTooLong);
  // A long path the host takes is found whole.
  std::string longdir = dir.path();
  // mkdir makes only the last component, so the tree grows by one level in each pass until the
  // path has at least 200 characters.
  while (longdir.size() < 200) {
    longdir += "collection_of_models/";
    ASSERT_EQ(::mkdir(longdir.c_str(), 0755), 0);
  }
  std::string model = longdir + "SOPWITH.MDL";
  // dir.write takes a name relative to the temporary directory, so that prefix is cut off again.
  dir.write(model.substr(dir.path().size()), Bytes{7});
  EXPECT_EQ(LookupPath(model, false).state, PathState::kFound);
  EXPECT_EQ(FSize(model), 1);
}

// Work files: unique names beside the output, renamed over it whole, removed when left.
TEST_F(Platform, WorkFilesAreUniqueAndLieBesideTheirOutput) {
  Mkdir("Out Dir");
  // The directory is spelled in another case than on disk. The work names must carry the real
  // spelling, since they have to lie in the same directory as the output they will be renamed
  // over.
  const std::string beside = dir.file("OUT DIR/PLANE.SCA");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(NewWorkPath(beside));
  for (const std::string& n : names) {
    EXPECT_EQ(n.rfind(dir.file("Out Dir/"), 0), 0u) << n;
    // The file exists as soon as its name is handed out, so a later call cannot be given the same
    // name.
    EXPECT_TRUE(test::HostFileExists(n)) << n;
  }
  EXPECT_NE(names[0], names[1]);
  EXPECT_NE(names[1], names[2]);
  RemoveWorkFiles();
  for (const std::string& n : names) EXPECT_FALSE(test::HostFileExists(n)) << n;
}

TEST_F(Platform, ReplaceFileRenamesTheWorkFileOverThePathAndKeepsTheCacheTrue) {
  const std::string out = dir.write("Plane.sca", Bytes{1, 2, 3});
  // An unusual mode, so that the check further down can tell whether the replaced file's
  // permissions carry over to the new one.
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
  // Bytes 1 and 2 read as little-endian 0x0201. This read matters: without it there would be no
  // old content in the cache for ReplaceFile to make stale.
  EXPECT_EQ(Get_VAR16(dir.file("PLANE.SCA"), 0), 0x0201);  // the old content is cached
  const std::string work = NewWorkPath(out);
  Put_String(work, "new", 0);
  ASSERT_TRUE(ReplaceFile(work, dir.file("PLANE.SCA")));  // the existing name, other case
  EXPECT_FALSE(test::HostFileExists(work));
  // The rename has to go to the existing Plane.sca; a second file spelled PLANE.SCA would make
  // later lookups depend on case.
  EXPECT_FALSE(test::HostFileExists(dir.file("PLANE.SCA")));
  EXPECT_EQ(ReadFileText(out), "new");
  EXPECT_EQ(Get_VAR16(dir.file("PLANE.SCA"), 0), 0x656E);  // 'n' 'e'
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A successful ReplaceFile must also take the file off the list of work files, or this call
  // would delete the finished output.
  RemoveWorkFiles();
  EXPECT_EQ(ReadFileText(out), "new");  // the renamed file is no work file any more
  // Onto a new name, and never over a directory.
  const std::string work2 = NewWorkPath(out);
  EXPECT_TRUE(ReplaceFile(work2, dir.file("NEW.SCA")));
  EXPECT_TRUE(test::HostFileExists(dir.file("NEW.SCA")));
  Mkdir("SUB.SCA");
  const std::string work3 = NewWorkPath(out);
  // A refused replacement leaves the work file to the cleanup, so RemoveWorkFiles has to have
  // removed it by the end.
  EXPECT_FALSE(ReplaceFile(work3, dir.file("SUB.SCA")));
  RemoveWorkFiles();
  EXPECT_FALSE(test::HostFileExists(work3));
}

// While outputs are routed, writes by path go to a work file that reads of the path see, and
// the path changes only when the output is committed.
TEST_F(Platform, RoutedOutputsAreWorkFilesUntilCommitted) {
  const std::string in = dir.write("IN.MDL", Bytes{1, 2, 3, 4});
  const std::string old_out = dir.write("Out.mdz", Bytes{9, 9});
  const std::string held = dir.file("HELD.MDS");
  RouteOutputs(true);
  FileCopy(in, dir.file("OUT.MDZ"));
  // Patches the pending copy 1 2 3 4 into 5 6 3 4. If the spelling made a separate output, the
  // read below would not give 0x04030605.
  Put_VAR16(dir.file("out.mdz"), 0x0605, 0);  // another spelling: the same output
  FileCopy(in, held);
  TextFile t;
  ASSERT_TRUE(t.Create(dir.file("NEW.LOG")));
  t.WriteLn("log");
  t.Close();
  EXPECT_EQ(ReadFileBytes(old_out), (Bytes{9, 9}.data()));  // nothing changed yet
  EXPECT_FALSE(test::HostFileExists(dir.file("NEW.LOG")));
  EXPECT_FALSE(test::HostFileExists(held));
  EXPECT_EQ(Get_VAR32(dir.file("OUT.MDZ"), 0), 0x04030605);  // reads see the work file
  EXPECT_TRUE(FExist(dir.file("NEW.LOG")));
  // Paths passed to CommitOutputs are held back: the other outputs reach their places, while
  // HELD.MDS still does not exist afterwards.
  EXPECT_TRUE(CommitOutputs({held}));
  EXPECT_EQ(ReadFileBytes(old_out), (Bytes{5, 6, 3, 4}.data()));  // its own name kept
  EXPECT_EQ(ReadFileText(dir.file("NEW.LOG")), "log\n");
  EXPECT_FALSE(test::HostFileExists(held));
  // Written again after its commit, an output starts a new work file with its content.
  Put_VAR16(old_out, 0x0807, 2);
  EXPECT_EQ(ReadFileBytes(old_out), (Bytes{5, 6, 3, 4}.data()));
  EXPECT_EQ(Get_VAR32(old_out, 0), 0x08070605);
  // After the discard, reads of the path go back to the committed file, so the value is 0x04030605
  // again.
  DiscardOutputs();
  EXPECT_EQ(ReadFileBytes(old_out), (Bytes{5, 6, 3, 4}.data()));
  EXPECT_EQ(Get_VAR32(old_out, 0), 0x04030605);
  EXPECT_FALSE(test::HostFileExists(held));
  RouteOutputs(false);
  std::vector<std::string> left;
  // Work files carry the prefix ".zarc-"; neither the committed, the held nor the discarded ones
  // may be left in the directory.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind(".zarc-", 0) == 0) left.push_back(e.path());
  EXPECT_TRUE(left.empty());
}

// A private work file from NewWorkPath, finished and put over a routed output, becomes that
// output's content when it is committed.
TEST_F(Platform, AFinishedWorkFileReplacesARoutedOutput) {
  const std::string out = dir.write("PLANE.MD8", Bytes{1});
  RouteOutputs(true);
  // Gives the routed output pending content first, so that "abc" has to supersede a work file and
  // not only the file on disk.
  FileCopy(dir.write("IN.MDL", Bytes{2, 2}), out);
  const std::string work = NewWorkPath(out);
  AppendTo(work, "abc", 3);
  // While outputs are routed, ReplaceFile changes only what is pending. Reads by path see "abc" at
  // once, but the disk keeps its single byte until CommitOutputs.
  ASSERT_TRUE(ReplaceFile(work, out));
  EXPECT_EQ(ReadFileBytes(out), Bytes{1}.data());  // still pending
  std::string content;
  ASSERT_TRUE(ReadWholeFile(out, content));
  EXPECT_EQ(content, "abc");
  EXPECT_TRUE(CommitOutputs());
  RouteOutputs(false);
  EXPECT_EQ(ReadFileText(out), "abc");
  EXPECT_FALSE(test::HostFileExists(work));
}

// An output with a failed write is dropped at its commit, and the failure is reported.
TEST_F(Platform, AnOutputWithAFailedWriteIsNeverCommitted) {
  const std::string out = dir.write("A.SCA", Bytes{7});
  RouteOutputs(true);
  CreateEmpty(out);
  AppendTo(out, "new", 3);
  // Marks the output as failed without needing a real disk error. The bytes written so far look
  // complete, so this record alone has to stop the commit.
  RecordWriteFailure(out);
  EXPECT_FALSE(CommitOutputs());
  RouteOutputs(false);
  EXPECT_EQ(ReadFileBytes(out), Bytes{7}.data());
  EXPECT_EQ(WriteFailures(), std::vector<std::string>{out});
}

TEST_F(Platform, ANewFileIsCreatedWithTheFormedNameInTheResolvedDirectory) {
  Mkdir("Models");
  dir.write("Models/Plane.mdl", Bytes{1});
  // The new name is formed from the caller's spelling, giving MODELS/PLANE.SCA. The existing
  // directory resolves to Models, but PLANE.SCA keeps its capitals although Plane.mdl lies beside
  // it.
  std::string formed = FExt(dir.file("MODELS/PLANE.MDL"), ".SCA", true);
  TextFile t;
  ASSERT_TRUE(t.Create(formed));
  t.WriteLn("; source");
  t.Close();
  EXPECT_EQ(ReadFileText(dir.file("Models/PLANE.SCA")), "; source\n");
  FileErase(dir.file("MODELS/PLANE.LOG"));
  EXPECT_TRUE(test::HostFileExists(dir.file("Models/PLANE.LOG")));
}

TEST_F(Platform, RelativePathsResolveFromTheWorkingDirectory) {
  Mkdir("Work");
  dir.write("Work/Plane.MDL", Bytes{1, 2, 3});
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  // The working directory belongs to the whole process, so it must be restored before the test
  // ends. The checks in between are EXPECTs, which do not leave the test early.
  ASSERT_EQ(::chdir(dir.file("Work").c_str()), 0);
  // A relative path stays relative; only the spelling is corrected.
  EXPECT_EQ(HostPath("PLANE.MDL"), "Plane.MDL");
  EXPECT_EQ(FSize("plane.mdl"), 3);
  EXPECT_EQ(HostPath("NEW.LOG"), "NEW.LOG");
  // Relative names mean other files once the directory changes, so the platform state is reset
  // before going back.
  Reset_OS();
  ASSERT_EQ(::chdir(old), 0);
}

TEST_F(Platform, FileIdentityAcrossSpellings) {
  std::string f = Touch("Plane.mdl");
  EXPECT_TRUE(SameFile(f, dir.file("PLANE.MDL")));
  EXPECT_FALSE(SameFile(f, Touch("Other.mdl")));
  EXPECT_FALSE(SameFile(f, dir.file("MISSING.MDL")));
  FileId a, b;
  ASSERT_TRUE(GetFileId(f, a));
  // A hard link is a second name for the same inode, so the identity must be equal although the
  // two names have nothing in common.
  ASSERT_EQ(::link(f.c_str(), dir.file("Link.mdl").c_str()), 0);
  ASSERT_TRUE(GetFileId(dir.file("LINK.MDL"), b));
  EXPECT_EQ(a, b);
}

TEST_F(Platform, WritesThroughOneSpellingAreSeenThroughAnother) {
  std::string f = dir.write("Plane.mdl", Bytes{}.u32(0x11111111).u32(0x22222222));
  const std::string other = dir.file("PLANE.MDL");
  // Brings the content into the cache under the first spelling, so that the write through the
  // second one has something to make stale.
  EXPECT_EQ(Get_VAR32(f, 4), 0x22222222);
  Put_VAR32(other, 0x33333333, 4);
  // The file has 8 bytes, so a write at offset 10 leaves 8 and 9 as a zero gap and makes the size
  // 12.
  Put_VAR16(other, 0x4444, 10);  // past the end: the gap reads as zeros
  EXPECT_EQ(Get_VAR32(f, 4), 0x33333333);
  EXPECT_EQ(Get_VAR16(f, 8), 0);
  EXPECT_EQ(Get_VAR16(f, 10), 0x4444);
  EXPECT_EQ(FSize(f), 12);
  EXPECT_EQ(ReadFileBytes(f),
            (Bytes{}.u32(0x11111111).u32(0x33333333).u16(0).u16(0x4444).data()));
  FileErase(other);
  EXPECT_EQ(FSize(f), 0);
  EXPECT_EQ(Get_VAR32(f, 0), 0);
}

// A file written through keeps nothing in the cache, yet every read after it, and a write
// into its middle after that, see the file as it is.
TEST_F(Platform, WritesThroughTheCacheAreReadBackFromTheFile) {
  const std::string f = dir.file("OUT.GLB");
  ASSERT_TRUE(CreateEmpty(f));
  ASSERT_TRUE(WriteAt(f, 0, "abcd", 4));
  EXPECT_EQ(Get_VAR16(f, 0), 0x6261);  // "ab", held in the cache
  // Bytes 2 to 5 become XYZW, so the file is abXYZW with 6 bytes. A cache still holding "abcd"
  // would give the wrong size and "cd" at offset 2.
  ASSERT_TRUE(WriteThrough(f, 2, "XYZW", 4));
  EXPECT_EQ(FSize(f), 6);
  EXPECT_EQ(Get_VAR16(f, 2), 0x5958);  // "XY", read from the file
  // Changes only the W at offset 5. Writing from stale cached content would damage the bytes
  // before it, which the final abXYZ! rules out.
  ASSERT_TRUE(WriteAt(f, 5, "!", 1));
  CloseAllFiles();
  EXPECT_EQ(ReadFileText(f), "abXYZ!");
  EXPECT_FALSE(WriteThrough(f, -1, "a", 1));
}

TEST_F(Platform, ReadFilesAreOpenedReadOnlyUntilWritten) {
  std::string f = dir.write("IN.MDL", Bytes{1, 2, 3, 4});
  EXPECT_EQ(Get_VAR16(f, 0), 0x0201);
  EXPECT_EQ(OpenModes(f), std::vector<int>{O_RDONLY});
  Put_VAR16(f, 0x0605, 2);
  // Exactly one descriptor is expected here as well: the read-only one is replaced for writing,
  // not kept beside a second.
  EXPECT_EQ(OpenModes(f), std::vector<int>{O_RDWR});
  EXPECT_EQ(Get_VAR16(f, 2), 0x0605);
  CloseAllFiles();
  EXPECT_TRUE(OpenModes(f).empty());
}

TEST_F(Platform, OpenDescriptorsAreBoundedAndEvictedFilesStayCorrect) {
  std::vector<std::string> files;
  // Fifty files exceed the limit of 32 descriptors checked below, so files must be evicted and
  // opened again in every round.
  for (int i = 0; i < 50; ++i) files.push_back(dir.write("F" + std::to_string(i), Bytes{}.u32(i)));
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) {
      // Reads what the previous round wrote: file 7 holds 7, then 1007, then 2007, and ends with
      // 3007. A write lost at eviction would show up here.
      EXPECT_EQ(Get_VAR32(files[i], 0), i + round * 1000);
      Put_VAR32(files[i], i + (round + 1) * 1000, 0);
    }
    EXPECT_LE(OpenFilesUnder(dir.path()), 32u);
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ReadFileBytes(files[i]), Bytes{}.u32(i + 3000).data());
}

TEST_F(Platform, ReadsAlternatingBetweenSimilarPathsGetEachFilesBytes) {
  // Paths of one length that differ in one character, near the end or far from it: a read
  // of one never takes the other's content for its own.
  std::vector<std::string> files = {dir.write("A.BIN", Bytes{}.u32(1)),
                                    dir.write("B.BIN", Bytes{}.u32(2)),
                                    dir.write("LONGNAME.BI1", Bytes{}.u32(3)),
                                    dir.write("LONGNAME.BI2", Bytes{}.u32(4).u8(5))};
  Mkdir("X");
  files.push_back(dir.write("X/B.BIN", Bytes{}.u32(6)));
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < files.size(); ++i) {
      uint8_t buf[6];
      // The filler proves that ReadAt itself clears the part of the buffer past the end of the
      // file.
      std::memset(buf, 0xCC, sizeof buf);
      // Only the file at index 3 has a fifth byte, so the count returned also tells it from
      // LONGNAME.BI1.
      int32_t want = i == 3 ? 5 : 4;
      EXPECT_EQ(ReadAt(files[i], 0, buf, 6), want) << files[i];
      EXPECT_EQ(buf[0], i < 4 ? i + 1 : 6) << files[i];
      EXPECT_EQ(buf[4], i == 3 ? 5 : 0) << files[i];  // past the end: zero
      EXPECT_EQ(buf[5], 0) << files[i];
      EXPECT_EQ(ReadAt(files[i], 6, buf, 2), 0);
      EXPECT_EQ(buf[0], 0);
      EXPECT_EQ(buf[1], 0);
    }
  }
}

TEST_F(Platform, CachedContentIsTheFileAsWritten) {
  std::string f = dir.write("IN.MDL", Bytes{1, 2, 3, 4});
  std::span<const uint8_t> view;
  ASSERT_TRUE(CachedContent(f, view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
  // The low byte 5 replaces the 4 at offset 3 and the high byte 6 is appended. The view is then
  // fetched anew, since one taken before a write need not stay valid.
  Put_VAR16(f, 0x0605, 3);  // extends the file by one byte
  ASSERT_TRUE(CachedContent(f, view));
  EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()),
            (std::vector<uint8_t>{1, 2, 3, 5, 6}));
  std::string empty = dir.write("EMPTY.MDL", Bytes{});
  // An empty file succeeds with an empty view, whereas a missing one returns false, so callers
  // have to look at the result and not at the size.
  ASSERT_TRUE(CachedContent(empty, view));
  EXPECT_TRUE(view.empty());
  EXPECT_FALSE(CachedContent(dir.file("MISSING.MDL"), view));
  EXPECT_TRUE(view.empty());
}

TEST_F(Platform, ATextFileReplacesCachedContent) {
  std::string f = dir.write("OUT.SCA", Bytes{}.str("old content that is long"));
  EXPECT_EQ(Get_CharStrN(f, 0, 3), "old");
  TextFile t;
  ASSERT_TRUE(t.Create(dir.file("out.sca")));
  t.Write("new");
  t.WriteLn();
  t.WriteLn("line 2");
  EXPECT_EQ(t.BytesWritten(), 11u);
  t.Close();
  EXPECT_EQ(FSize(f), 11);
  EXPECT_EQ(Get_CharStrN(f, 0, 20), "new\nline 2\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadTextLines(f, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"new", "line 2"}));
}

TEST_F(Platform, ALargeTextFileIsWrittenWhole) {
  std::string f = dir.file("BIG.LOG");
  {
    TextFile t;
    ASSERT_TRUE(t.Create(f));
    // About 2.3 MB in many small writes; losing or repeating any stretch of them changes the line
    // count, and an unwritten tail changes the last line.
    for (int i = 0; i < 200000; ++i) t.WriteLn("line " + std::to_string(i));
  }  // closed by its destructor
  std::string text = ReadFileText(f);
  EXPECT_EQ(test::SplitLines(text).size(), 200000u);
  EXPECT_EQ(text.substr(text.size() - 12), "line 199999\n");
  EXPECT_TRUE(WriteFailures().empty());
}

TEST_F(Platform, TextLinesEndAtCrCrLfOrLfAndCtrlZEndsTheFile) {
  // A line end closes a line and opens none, so "A\n" is one line and an empty file has none. In
  // "A\r\r\nB" the first CR ends A and the CR LF pair ends an empty line. Text before Ctrl-Z still
  // counts without a line end. The literals are split after \x1A because B is a hex digit and
  // would join the escape.
  struct Case { std::string text; std::vector<std::string> lines; } cases[] = {
      {"A\r\nB\rC\nD", {"A", "B", "C", "D"}},
      {"A\n", {"A"}},
      {"A\n\n", {"A", ""}},
      {"\n", {""}},
      {"", {}},
      {"A\r\n\x1A" "B\r\n", {"A"}},
      {"A\x1A" "B", {"A"}},
      {"A\n\r", {"A", ""}},
      {"A\r\r\nB", {"A", "", "B"}}};
  for (const auto& c : cases) {
    std::string f = dir.write_text("T.TXT", c.text);
    // The helper rewrites the same path on each pass without going through the cache, so content
    // held from the pass before has to go.
    Reset_OS();
    // The old entry shows that ReadTextLines replaces the vector's content and does not append to
    // it.
    std::vector<std::string> lines{"stale"};
    ASSERT_TRUE(ReadTextLines(f, lines));
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
  }
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadTextLines(dir.file("NONE.TXT"), lines));
}

TEST_F(Platform, ConsoleCaptureAndProgramDirectory) {
  Write("a");
  WriteLn("b");
  WriteLn();
  EXPECT_EQ(console.Text(), "ab\n\n");
  std::string exe_dir = ProgramDir();
  ASSERT_FALSE(exe_dir.empty());
  EXPECT_EQ(exe_dir.back(), '/');
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, size_t(n)).rfind(exe_dir, 0), 0u);
  SetProgramDir(dir.path());
  EXPECT_EQ(ProgramDir(), dir.path());
  // An empty directory removes the override, and ProgramDir again gives the directory of the
  // running binary.
  SetProgramDir("");
  EXPECT_EQ(ProgramDir(), exe_dir);
}

// ---- External programs ------------------------------------------------------------------

class Programs : public Platform {
 protected:
  // A script that writes each of its arguments on a line of the file named by the first.
  std::string ArgvScript(std::string_view name) {
    // The first argument names the output file and is shifted away. The exit status 3 is neither
    // success nor the -1 of a failed start, so it can only have come from the script.
    std::string p = dir.write_text(
        name, "#!/bin/sh\nout=\"$1\"\nshift\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
              "exit 3\n");
    ::chmod(p.c_str(), 0755);
    return p;
  }
};

TEST_F(Programs, ParametersArePassedLiterallyWithoutAShell) {
  ArgvScript("echoargs.sh");
  const std::string out = dir.file("argv.txt");
  // Passed through a shell, these would be split, expanded or run, and the file "pwned" would
  // appear. The empty last parameter must arrive too, as a line of its own.
  const std::vector<std::string> params = {
      out, "a b", "x;touch " + dir.file("pwned"), "$(touch " + dir.file("pwned") + ")",
      "`id`", "| > * ?", "'\"", ""};
  int status = RunProgram(dir.file("ECHOARGS.SH"), params);
  EXPECT_EQ(status, 3);
  std::vector<std::string> want(params.begin() + 1, params.end());
  EXPECT_EQ(test::SplitLines(ReadFileText(out)), want);
  EXPECT_FALSE(test::HostFileExists(dir.file("pwned")));
  EXPECT_EQ(console.Text(), "");
}

TEST_F(Programs, WhatCannotBeStartedSaysSoAndGivesMinusOne) {
  std::string plain = dir.write_text("PLAIN.EXE", "not a program");
  EXPECT_EQ(RunProgram(plain, {}), -1);
  EXPECT_EQ(console.Text(), plain + " could not be started.\n");
  console.Clear();
  EXPECT_EQ(RunProgram(dir.file("NONE.EXE"), {}), -1);
  EXPECT_EQ(console.Text(), dir.file("NONE.EXE") + " could not be started.\n");
  console.Clear();
  // execve refuses such a file, but execvp would hand it to a shell and run it; the expected
  // result is that it does not start.
  std::string noexec = dir.write_text("NOEXEC", "echo hi\n");  // executable without #!
  ::chmod(noexec.c_str(), 0755);
  EXPECT_EQ(RunProgram(noexec, {}), -1);
  EXPECT_EQ(console.Text(), noexec + " could not be started.\n");
}

TEST_F(Programs, ADosProgramRunsThroughWineWhenWineIsOnThePath) {
  // "MZ" is the signature at the start of a DOS executable; the zeros fill it up to the 64 bytes
  // of the header.
  std::string exe = dir.write("SCASM.EXE", Bytes{}.str("MZ").zeros(62));
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  Mkdir("bin");
  // The only directory on PATH is still empty, so a wine installed on the host cannot be found and
  // the first run has to fail.
  ASSERT_EQ(::setenv("PATH", dir.file("bin").c_str(), 1), 0);
  EXPECT_EQ(RunProgram(exe, {"X.SCA"}), -1);  // no wine
  EXPECT_EQ(console.Text(), exe + " could not be started.\n");

  std::string wine = dir.write_text(
      "bin/wine", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " + dir.file("w.txt") +
                      "; done\n");
  ::chmod(wine.c_str(), 0755);
  int status = RunProgram(dir.file("scasm.exe"), {"X.SCA", "a b"});
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(status, 0);
  // The program comes first and in its spelling on disk, SCASM.EXE, although it was asked for as
  // scasm.exe.
  EXPECT_EQ(test::SplitLines(ReadFileText(dir.file("w.txt"))),
            (std::vector<std::string>{exe, "X.SCA", "a b"}));
}

TEST_F(Programs, FilesWrittenByTheProgramAreReadAfresh) {
  std::string f = dir.write("OUT.BGL", Bytes{1, 0});
  // Puts the old value into the cache; after the script has run, the same read must give "ZZ",
  // which is 0x5A5A.
  EXPECT_EQ(Get_VAR16(f, 0), 1);
  std::string script = dir.write_text("w.sh", "#!/bin/sh\nprintf 'ZZ' > \"$1\"\n");
  ::chmod(script.c_str(), 0755);
  EXPECT_EQ(RunProgram(script, {f}), 0);
  EXPECT_EQ(Get_VAR16(f, 0), 0x5A5A);
}

// ---- Time --------------------------------------------------------------------------------

TEST(Timer, DelayUsesThePauseHook) {
  std::vector<unsigned> calls;
  SetPauseHook([&](unsigned ms) { calls.push_back(ms); });
  auto t0 = std::chrono::steady_clock::now();
  Delay(3000);
  // The hook refers to the local vector, so it must be removed before the test returns. It also
  // has to be gone for the next test, which expects a real wait.
  SetPauseHook(nullptr);
  EXPECT_EQ(calls, std::vector<unsigned>{3000});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST(Timer, DelayWaitsOnItsOwn) {
  ASSERT_FALSE(PauseHook());
  auto t0 = std::chrono::steady_clock::now();
  Delay(60);
  auto waited = std::chrono::steady_clock::now() - t0;
  // The lower bound is strict, since Delay may not return early; the upper one is wide to allow
  // for a busy machine.
  EXPECT_GE(waited, std::chrono::milliseconds(60));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
}

TEST(Timer, ElapsedTimeOfDay) {
  uint16_t h, m, s, hs;
  TimerOn(h, m, s, hs);
  EXPECT_LT(h, 24);
  EXPECT_LT(m, 60);
  EXPECT_LT(s, 60);
  EXPECT_LT(hs, 100);
  ::usleep(120000);
  // TimerOff overwrites the start time in the same four variables with the time elapsed since
  // TimerOn.
  TimerOff(h, m, s, hs);
  // Folds the parts into hundredths of a second, so 0:00:00.12 gives 12. The sleep lasts 12
  // hundredths, and the bound of 11 leaves room for one lost to rounding.
  int elapsed = ((h * 60 + m) * 60 + s) * 100 + hs;
  EXPECT_GE(elapsed, 11);
  EXPECT_LT(elapsed, 500);
  Reset_Timer();
}

}  // namespace
}  // namespace zarc
