// A file system held in memory, with the POSIX semantics the platform layer relies on: files
// and directories by absolute path (a relative path starts from the current directory),
// descriptors with their own position, a file that stays readable through an open descriptor
// after it is removed or replaced, rename over an existing file in one step, inode numbers
// that follow a file across renames.
//
// Writes are allowed in one directory tree only (SetWritableDir). Creating, writing,
// truncating, renaming, removing or changing the mode of anything outside it fails with
// EACCES and is reported to the violation handler: the fuzz targets abort there, so that an
// input making the program write where it must not is kept as a finding.
//
//   MemFiles fs;
//   fs.AddFile("/data/ZARC.INI", ini_text);
//   fs.SetWritableDir("/work");
//   UseMemFiles(&fs);      // base/HostFiles.h: the platform layer now runs on fs
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

class MemFiles {
 public:
  using ViolationHandler = std::function<void(std::string_view call, std::string_view path)>;

  MemFiles();
  MemFiles(const MemFiles&) = delete;
  MemFiles& operator=(const MemFiles&) = delete;

  // Set-up, free of the write restriction. Missing parent directories are created.
  void AddDir(std::string_view path);
  void AddFile(std::string_view path, std::string_view content);
  void SetCurrentDir(std::string_view path);
  // The directory tree (the directory itself and everything below) that may be written.
  void SetWritableDir(std::string_view path);
  void SetViolationHandler(ViolationHandler handler) { on_violation_ = std::move(handler); }

  // Inspection: the content of a file (false when there is none at path), and the paths of
  // every file, in order.
  bool ReadFile(std::string_view path, std::string& content) const;
  std::vector<std::string> FilePaths() const;
  // Removes every file and directory below path (path itself stays) and closes every
  // descriptor: the state before the next run of a fuzz target.
  void ClearBelow(std::string_view path);
  // Descriptors still open.
  size_t OpenCount() const;

  // The calls of base/HostFiles.h, with errno set on failure as POSIX sets it.
  int Open(const char* path, int flags, mode_t mode);
  int Close(int fd);
  ssize_t Read(int fd, void* buf, size_t n);
  ssize_t Write(int fd, const void* buf, size_t n);
  ssize_t PRead(int fd, void* buf, size_t n, off_t pos);
  ssize_t PWrite(int fd, const void* buf, size_t n, off_t pos);
  int FStat(int fd, struct stat* st);
  int Stat(const char* path, struct stat* st);
  int FTruncate(int fd, off_t size);
  int Rename(const char* from, const char* to);
  int Unlink(const char* path);
  int Chmod(const char* path, mode_t mode);
  // The names in a directory, sorted; false (errno set) when path is no directory.
  bool List(const char* path, std::vector<std::string>& names);

  // Descriptors are numbered from here, far from the host's own.
  static constexpr int kFirstFd = 1 << 20;

 private:
  struct File {
    std::vector<uint8_t> data;
    mode_t mode = 0644;
    ino_t ino = 0;
  };
  struct Descriptor {
    std::shared_ptr<File> file;
    int flags = 0;
    off_t pos = 0;
  };

  std::string Absolute(std::string_view path) const;
  std::string_view Key(std::string_view path, std::string& buf) const;
  static std::string_view Parent(std::string_view path);
  bool MayWrite(std::string_view path, std::string_view call);
  Descriptor* Find(int fd);
  std::shared_ptr<File> NewFile();
  static void Fill(const File& file, struct stat* st);
  ssize_t WriteAt(Descriptor& d, const void* buf, size_t n, off_t pos);

  std::map<std::string, std::shared_ptr<File>, std::less<>> files_;
  std::set<std::string, std::less<>> dirs_;
  std::vector<Descriptor> fds_;  // index fd - kFirstFd; a closed one has no file
  std::string cwd_ = "/";
  std::string writable_;  // empty: nothing may be written
  ino_t next_ino_ = 1;
  static constexpr size_t kSpares = 16;
  std::vector<std::vector<uint8_t>> spare_;  // room of removed files, for new ones
  ViolationHandler on_violation_;
};

}  // namespace zarc
