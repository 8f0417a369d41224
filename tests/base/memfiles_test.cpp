// The file system in memory that the fuzz targets run the program on: the POSIX behaviour the
// platform layer relies on, the write restriction, and the platform layer itself on top.
#include "base/MemFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/HostFiles.h"
#include "base/OS.h"

namespace zarc {
namespace {

class MemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.AddFile("/data/ZARC.INI", "[ZARC]\n");
    fs.AddDir("/work");
    fs.SetWritableDir("/work");
    fs.SetCurrentDir("/work");
    fs.SetViolationHandler([this](std::string_view call, std::string_view path) {
      violations.push_back(std::string(call) + " " + std::string(path));
    });
  }
  std::string Content(std::string_view path) {
    std::string c;
    EXPECT_TRUE(fs.ReadFile(path, c)) << path;
    return c;
  }
  MemFiles fs;
  std::vector<std::string> violations;
};

TEST_F(MemFilesTest, DescriptorsReadAndWriteLikePosix) {
  int fd = fs.Open("A.BIN", O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, MemFiles::kFirstFd);
  EXPECT_EQ(fs.Open("/work/./x/../A.BIN", O_RDWR | O_CREAT | O_EXCL, 0666), -1);
  EXPECT_EQ(errno, EEXIST);
  // A positioned write past the end fills the gap with zeros; sequential calls move on.
  EXPECT_EQ(fs.PWrite(fd, "xy", 2, 4), 2);
  EXPECT_EQ(Content("/work/A.BIN"), std::string("\0\0\0\0xy", 6));
  EXPECT_EQ(fs.Write(fd, "ab", 2), 2);
  EXPECT_EQ(fs.Write(fd, "c", 1), 1);
  char buf[8] = {};
  EXPECT_EQ(fs.PRead(fd, buf, sizeof buf, 1), 5);
  EXPECT_EQ(std::string(buf, 5), std::string("bc\0xy", 5));
  EXPECT_EQ(fs.PRead(fd, buf, 4, 6), 0);  // at the end
  struct stat st;
  ASSERT_EQ(fs.FStat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 6);
  EXPECT_EQ(fs.FTruncate(fd, 2), 0);
  EXPECT_EQ(Content("A.BIN"), "ab");
  EXPECT_EQ(fs.Close(fd), 0);
  EXPECT_EQ(fs.Close(fd), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fs.Read(3, buf, 1), -1);  // never one of the host's descriptors
  EXPECT_EQ(errno, EBADF);

  // Read-only descriptors refuse writes; O_TRUNC empties; O_APPEND writes at the end.
  fd = fs.Open("A.BIN", O_RDONLY, 0);
  EXPECT_EQ(fs.Write(fd, "z", 1), -1);
  EXPECT_EQ(fs.FTruncate(fd, 0), -1);
  fs.Close(fd);
  fd = fs.Open("A.BIN", O_WRONLY | O_APPEND, 0);
  EXPECT_EQ(fs.Write(fd, "cd", 2), 2);
  EXPECT_EQ(fs.PRead(fd, buf, 1, 0), -1);
  fs.Close(fd);
  EXPECT_EQ(Content("A.BIN"), "abcd");
  fd = fs.Open("A.BIN", O_WRONLY | O_TRUNC, 0);
  fs.Close(fd);
  EXPECT_EQ(Content("A.BIN"), "");
  EXPECT_EQ(fs.OpenCount(), 0u);
}

TEST_F(MemFilesTest, NamesRenamesAndListings) {
  EXPECT_EQ(fs.Open("/nowhere/A", O_WRONLY | O_CREAT, 0666), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fs.Open("/work", O_RDONLY, 0), -1);
  EXPECT_EQ(errno, EISDIR);
  fs.AddFile("/work/OLD.MDL", "old");
  fs.AddFile("/work/NEW.TMP", "new");
  struct stat a, b;
  ASSERT_EQ(fs.Stat("NEW.TMP", &a), 0);
  // An open descriptor keeps the file it opened across a rename over its name.
  int fd = fs.Open("OLD.MDL", O_RDONLY, 0);
  ASSERT_EQ(fs.Rename("NEW.TMP", "OLD.MDL"), 0);
  char buf[4] = {};
  EXPECT_EQ(fs.PRead(fd, buf, 3, 0), 3);
  EXPECT_EQ(std::string(buf, 3), "old");
  fs.Close(fd);
  ASSERT_EQ(fs.Stat("OLD.MDL", &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);  // the inode follows the file
  EXPECT_EQ(Content("OLD.MDL"), "new");
  EXPECT_EQ(fs.Stat("NEW.TMP", &a), -1);
  EXPECT_EQ(fs.Rename("NEW.TMP", "X"), -1);
  EXPECT_EQ(errno, ENOENT);

  fs.AddDir("/work/sub");
  std::vector<std::string> names;
  ASSERT_TRUE(fs.List("/work", names));
  EXPECT_EQ(names, (std::vector<std::string>{"OLD.MDL", "sub"}));
  ASSERT_TRUE(fs.List("/", names));
  EXPECT_EQ(names, (std::vector<std::string>{"data", "work"}));
  EXPECT_FALSE(fs.List("/work/OLD.MDL", names));
  EXPECT_EQ(errno, ENOTDIR);
  ASSERT_EQ(fs.Stat("/work/sub/", &a), 0);
  EXPECT_TRUE(S_ISDIR(a.st_mode));
  EXPECT_EQ(fs.Unlink("sub"), -1);
  EXPECT_EQ(fs.Unlink("OLD.MDL"), 0);
  EXPECT_EQ(fs.Unlink("OLD.MDL"), -1);

  fs.AddFile("/work/sub/deep/F", "f");
  fs.ClearBelow("/work");
  EXPECT_EQ(fs.FilePaths(), std::vector<std::string>{"/data/ZARC.INI"});
  EXPECT_EQ(fs.Stat("/work", &a), 0);
  EXPECT_EQ(fs.Stat("/work/sub", &a), -1);

  // A file created after a clearing starts empty, whatever memory it is given.
  fd = fs.Open("NEXT.LOG", O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fs.FStat(fd, &a), 0);
  EXPECT_EQ(a.st_size, 0);
  EXPECT_EQ(fs.Write(fd, "x", 1), 1);
  fs.Close(fd);
  EXPECT_EQ(Content("NEXT.LOG"), "x");
}

TEST_F(MemFilesTest, WritesOutsideTheWritableDirectoryAreRefusedAndReported) {
  struct Case {
    const char* what;
    int (*call)(MemFiles&);
  };
  const Case cases[] = {
      {"open for writing /data/ZARC.INI",
       [](MemFiles& f) { return f.Open("/data/ZARC.INI", O_RDWR, 0); }},
      {"open for writing /data/ZARC.INI",
       [](MemFiles& f) { return f.Open("../data/ZARC.INI", O_RDONLY | O_TRUNC, 0); }},
      {"create /data/NEW", [](MemFiles& f) { return f.Open("/data/NEW", O_WRONLY | O_CREAT, 0); }},
      {"create /worker", [](MemFiles& f) { return f.Open("/worker", O_WRONLY | O_CREAT, 0); }},
      {"unlink /data/ZARC.INI", [](MemFiles& f) { return f.Unlink("/data/ZARC.INI"); }},
      {"chmod /data/ZARC.INI", [](MemFiles& f) { return f.Chmod("/data/ZARC.INI", 0600); }},
      {"rename /data/ZARC.INI", [](MemFiles& f) { return f.Rename("/data/ZARC.INI", "X"); }},
      {"rename over /data/ZARC.INI",
       [](MemFiles& f) { return f.Rename("/work/X", "/data/ZARC.INI"); }},
  };
  for (const Case& c : cases) {
    violations.clear();
    EXPECT_EQ(c.call(fs), -1) << c.what;
    EXPECT_EQ(errno, EACCES) << c.what;
    EXPECT_EQ(violations, std::vector<std::string>{c.what});
  }
  EXPECT_EQ(Content("/data/ZARC.INI"), "[ZARC]\n");
  // Reading outside is no violation.
  violations.clear();
  int fd = fs.Open("/data/ZARC.INI", O_RDONLY, 0);
  EXPECT_GE(fd, 0);
  fs.Close(fd);
  EXPECT_TRUE(violations.empty());
}

// The platform layer runs on it unchanged: paths are looked up case-blind through the
// listing, cached files are read and written, work files are renamed over their output, and
// nothing reaches the disk.
TEST_F(MemFilesTest, ThePlatformLayerRunsOnIt) {
  fs.AddFile("/work/Plane.mdl", "MODEL");
  UseMemFiles(&fs);
  Reset_OS();
  EXPECT_EQ(HostPath("/WORK/PLANE.MDL"), "/work/Plane.mdl");
  EXPECT_EQ(FileSizeOf("/WORK/PLANE.MDL"), 5);
  char buf[5];
  EXPECT_EQ(ReadAt("/WORK/PLANE.MDL", 1, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "ODEL");
  EXPECT_TRUE(CreateEmpty("/work/OUT.BGL"));
  EXPECT_TRUE(WriteAt("/work/OUT.BGL", 2, "AB", 2));
  EXPECT_TRUE(AppendTo("/work/OUT.BGL", "C", 1));
  const std::string work = NewWorkPath("/work/OUT.BGL");
  EXPECT_TRUE(AppendTo(work, "NEW", 3));
  EXPECT_TRUE(ReplaceFile(work, "/work/OUT.BGL"));
  {
    TextFile t;
    ASSERT_TRUE(t.Create("/work/OUT.LOG"));
    t.WriteLn("line");
  }
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadTextLines("/work/OUT.LOG", lines));
  EXPECT_EQ(lines, std::vector<std::string>{"line"});
  EXPECT_FALSE(WriteAt("/data/ZARC.INI", 0, "X", 1));
  Reset_OS();
  UseMemFiles(nullptr);
  EXPECT_EQ(Content("/work/OUT.BGL"), "NEW");
  EXPECT_EQ(fs.FilePaths(), (std::vector<std::string>{"/data/ZARC.INI", "/work/OUT.BGL",
                                                      "/work/OUT.LOG", "/work/Plane.mdl"}));
  EXPECT_EQ(violations, std::vector<std::string>{"open for writing /data/ZARC.INI"});
  EXPECT_EQ(fs.OpenCount(), 0u);
  EXPECT_NE(::access("/work/Plane.mdl", F_OK), 0);
}

}  // namespace
}  // namespace zarc
