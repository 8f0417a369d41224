// The file system held in memory, and the file calls of the platform layer that run on it or
// on the host.
#include "base/MemFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/HostFiles.h"

namespace zarc {

// Keeps a tree of files and directories under absolute paths and answers file calls as POSIX does,
// with -1 and errno on failure. Path calls turn their argument into a lookup key with Key,
// descriptor calls find their slot with Find, and both reach the same shared File, so contents
// outlive their name while a descriptor holds them. Creating, opening for writing, renaming,
// removing and changing modes first ask MayWrite; the set-up methods do not. The functions in sys
// pass each call to the installed MemFiles or to the host. The root entered here is where AddDir
// stops climbing.
MemFiles::MemFiles() { dirs_.insert("/"); }

// ---- Paths ----------------------------------------------------------------------------------

// The absolute path without "." and ".." components, repeated or trailing slashes ("/" for
// the root).
std::string MemFiles::Absolute(std::string_view path) const {
  // A relative path is joined to the current directory. The double slash this makes when that is
  // the root disappears in the loop below.
  std::string full = !path.empty() && path[0] == '/' ? std::string(path)
                                                      : cwd_ + "/" + std::string(path);
  std::string out;
  out.reserve(full.size());
  size_t i = 0;
  while (i < full.size()) {
    while (i < full.size() && full[i] == '/') ++i;
    size_t end = full.find('/', i);
    if (end == std::string::npos) end = full.size();
    std::string_view comp(full.data() + i, end - i);
    if (comp == "..") {
      // Drops the last component taken so far; at the root there is nothing to drop and the path
      // stays there. "/a/../../b" goes from "/a" to empty to "/b".
      size_t slash = out.rfind('/');
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (!comp.empty() && comp != ".") {
      out.push_back('/');
      out.append(comp);
    }
    i = end;
  }
  // The root has no components and leaves out empty, so it is the one result that ends in a slash.
  return out.empty() ? std::string("/") : out;
}

std::string_view MemFiles::Parent(std::string_view path) {
  // "/a/b" gives "/a", while "/a" and "/" both give "/". The result may point into path, which
  // must outlive it.
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string_view::npos ? std::string_view("/")
                                                       : path.substr(0, slash);
}

// The path as Absolute gives it: the path itself when it already has that form (the usual
// case, looked up without a copy), else its absolute form kept in buf.
std::string_view MemFiles::Key(std::string_view path, std::string& buf) const {
  // Looks for anything that Absolute would change: a relative path, a trailing or double slash, a
  // "." or ".." component. A name such as ".x" is still plain.
  bool plain = !path.empty() && path[0] == '/' && (path.size() == 1 || path.back() != '/');
  for (size_t i = 0; plain && i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string_view rest = path.substr(i + 1);
    plain = !rest.starts_with('/') && rest != "." && rest != ".." && !rest.starts_with("./") &&
            !rest.starts_with("../");
  }
  if (plain) return path;
  // The returned view then points into buf, so the caller has to keep buf, like path, for as long
  // as it uses the key.
  buf = Absolute(path);
  return buf;
}

bool MemFiles::MayWrite(std::string_view path, std::string_view call) {
  // An empty writable_ allows no writes at all. The slash test keeps neighbours out: with "/out"
  // writable, "/out/x" passes and "/output/x" does not.
  if (!writable_.empty() &&
      (path == writable_ || (path.size() > writable_.size() &&
                             path.compare(0, writable_.size(), writable_) == 0 &&
                             path[writable_.size()] == '/')))
    return true;
  // Reported before errno is set, so that whatever the handler does cannot change the error the
  // caller sees.
  if (on_violation_) on_violation_(call, path);
  errno = EACCES;
  return false;
}

// ---- Set-up and inspection ---------------------------------------------------------------------

void MemFiles::AddDir(std::string_view path) {
  // Climbs until it meets a directory that is already there. That one has its parents in the set
  // by the same rule, so the walk may stop.
  std::string p = Absolute(path);
  while (dirs_.insert(p).second) p = std::string(Parent(p));
}

void MemFiles::AddFile(std::string_view path, std::string_view content) {
  const std::string p = Absolute(path);
  AddDir(Parent(p));
  auto file = NewFile();
  file->data.assign(content.begin(), content.end());
  // Replaces an existing entry with a new File. Descriptors opened on the old one go on seeing the
  // old content.
  files_[p] = std::move(file);
}

// A relative path is resolved against the previous current directory. Nothing checks that the
// result exists.
void MemFiles::SetCurrentDir(std::string_view path) { cwd_ = Absolute(path); }

void MemFiles::SetWritableDir(std::string_view path) { writable_ = Absolute(path); }

bool MemFiles::ReadFile(std::string_view path, std::string& content) const {
  auto it = files_.find(Absolute(path));
  // When the file is missing, content is left as it was.
  if (it == files_.end()) return false;
  content.assign(it->second->data.begin(), it->second->data.end());
  return true;
}

std::vector<std::string> MemFiles::FilePaths() const {
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  return paths;
}

void MemFiles::ClearBelow(std::string_view path) {
  // Ending in a slash, the prefix matches what lies below the directory, not the directory itself
  // or a neighbour whose name merely begins the same way.
  const std::string prefix = Absolute(path) == "/" ? "/" : Absolute(path) + "/";
  auto below = [&](const std::string& p) {
    return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0;
  };
  // Closes all descriptors, also those on files elsewhere. It must come before the files go,
  // because a descriptor's share would keep use_count above 1 and the memory could not be kept for
  // reuse.
  fds_.clear();
  std::erase_if(files_, [&](auto& kv) {
    if (!below(kv.first)) return false;
    // A file no descriptor holds any more leaves its room for the next one.
    if (kv.second.use_count() == 1 && kv.second->data.capacity() > 0 && spare_.size() < kSpares)
      spare_.push_back(std::move(kv.second->data));
    return true;
  });
  std::erase_if(dirs_, below);
}

size_t MemFiles::OpenCount() const {
  // Closed slots stay in fds_ without a file, so the size of fds_ would count too many.
  return size_t(std::count_if(fds_.begin(), fds_.end(),
                              [](const Descriptor& d) { return d.file != nullptr; }));
}

std::shared_ptr<MemFiles::File> MemFiles::NewFile() {
  auto file = std::make_shared<File>();
  // A new number for each File. Since st_dev is the same for all of them, the inode number is what
  // tells two files apart.
  file->ino = next_ino_++;
  // The room of a file removed earlier, so that the outputs of one input after another are
  // written into memory already in use.
  if (!spare_.empty()) {
    file->data = std::move(spare_.back());
    // Empties the content but keeps the capacity, which is the point of taking the spare.
    file->data.clear();
    spare_.pop_back();
  }
  return file;
}

void MemFiles::Fill(const File& file, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_dev = 0x3E3;
  st->st_ino = file.ino;
  st->st_mode = S_IFREG | (file.mode & 07777);
  st->st_nlink = 1;
  st->st_size = off_t(file.data.size());
  st->st_blksize = 4096;
  // Counted in units of 512 bytes and rounded up: 513 bytes take 2 blocks.
  st->st_blocks = blkcnt_t((file.data.size() + 511) / 512);
}

MemFiles::Descriptor* MemFiles::Find(int fd) {
  // For an fd below kFirstFd this wraps to a huge number, but the first test below rejects such an
  // fd before i is used.
  const size_t i = size_t(fd) - size_t(kFirstFd);
  if (fd < kFirstFd || i >= fds_.size() || !fds_[i].file) {
    errno = EBADF;
    return nullptr;
  }
  // The pointer is for use within one call; Open may grow fds_ and ClearBelow empties it.
  return &fds_[i];
}

// ---- Calls ---------------------------------------------------------------------------------------

int MemFiles::Open(const char* path, int flags, mode_t mode) {
  std::string buf;
  const std::string_view p = Key(path, buf);
  const int access = flags & O_ACCMODE;
  // O_TRUNC counts as writing for the permission check even with read-only access, though the
  // content is cleared further down only when the access allows writing.
  const bool writing = access != O_RDONLY || (flags & O_TRUNC);
  if (dirs_.count(p)) {
    errno = EISDIR;
    return -1;
  }
  auto it = files_.find(p);
  std::shared_ptr<File> file;
  if (it == files_.end()) {
    // Parent directories are not made on the way: a missing one gives ENOENT even with O_CREAT.
    if (!(flags & O_CREAT) || !dirs_.count(Parent(p))) {
      errno = ENOENT;
      return -1;
    }
    if (!MayWrite(p, "create")) return -1;
    file = NewFile();
    // Applies a fixed umask of 022, so a requested 0666 is stored as 0644 whatever the umask of
    // the process.
    file->mode = mode & 07777 & ~mode_t(022);
    files_.emplace(std::string(p), file);
  } else {
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
      errno = EEXIST;
      return -1;
    }
    if (writing && !MayWrite(p, "open for writing")) return -1;
    file = it->second;
    if ((flags & O_TRUNC) && access != O_RDONLY) file->data.clear();
  }
  // Takes the lowest free slot, as POSIX does for descriptor numbers. Adding kFirstFd gives the
  // number handed out, and Find subtracts it again.
  auto slot = std::find_if(fds_.begin(), fds_.end(), [](const Descriptor& d) { return !d.file; });
  if (slot == fds_.end()) slot = fds_.insert(fds_.end(), Descriptor{});
  *slot = Descriptor{std::move(file), flags, 0};
  return kFirstFd + int(slot - fds_.begin());
}

int MemFiles::Close(int fd) {
  // Closing empties the slot instead of erasing it, since the other descriptors are numbered by
  // their place in fds_.
  Descriptor* d = Find(fd);
  if (!d) return -1;
  *d = Descriptor{};
  return 0;
}

ssize_t MemFiles::PRead(int fd, void* buf, size_t n, off_t pos) {
  Descriptor* d = Find(fd);
  if (!d) return -1;
  if ((d->flags & O_ACCMODE) == O_WRONLY || pos < 0) {
    // A descriptor opened for writing alone gives EBADF, even if the position is negative too.
    errno = (d->flags & O_ACCMODE) == O_WRONLY ? EBADF : EINVAL;
    return -1;
  }
  const auto& data = d->file->data;
  if (n == 0 || size_t(pos) >= data.size()) return 0;
  // At the end of the file the count is cut: 10 bytes of data, pos 8 and n 5 give 2.
  const size_t k = std::min(n, data.size() - size_t(pos));
  std::memcpy(buf, data.data() + pos, k);
  return ssize_t(k);
}

ssize_t MemFiles::Read(int fd, void* buf, size_t n) {
  Descriptor* d = Find(fd);
  if (!d) return -1;
  ssize_t k = PRead(fd, buf, n, d->pos);
  // The position moves by what was read, and stays put at the end of the file or on an error.
  if (k > 0) d->pos += k;
  return k;
}

ssize_t MemFiles::WriteAt(Descriptor& d, const void* buf, size_t n, off_t pos) {
  if ((d.flags & O_ACCMODE) == O_RDONLY || pos < 0) {
    errno = (d.flags & O_ACCMODE) == O_RDONLY ? EBADF : EINVAL;
    return -1;
  }
  auto& data = d.file->data;
  const auto* bytes = static_cast<const uint8_t*>(buf);
  if (n && size_t(pos) == data.size()) {  // the usual write: at the end
    data.insert(data.end(), bytes, bytes + n);
    return ssize_t(n);
  }
  const size_t end = size_t(pos) + n;
  // A write that starts beyond the end leaves zeros in the gap: 4 bytes of data and 2 bytes
  // written at 10 make 12, with 4 to 9 zero.
  if (data.size() < end) data.resize(end, 0);
  if (n) std::memcpy(data.data() + pos, buf, n);
  return ssize_t(n);
}

ssize_t MemFiles::PWrite(int fd, const void* buf, size_t n, off_t pos) {
  Descriptor* d = Find(fd);
  // Unlike Write, this leaves the descriptor's own position alone.
  return d ? WriteAt(*d, buf, n, pos) : -1;
}

ssize_t MemFiles::Write(int fd, const void* buf, size_t n) {
  Descriptor* d = Find(fd);
  if (!d) return -1;
  // Done before each write, so that several descriptors appending to one file add to its current
  // end and do not overwrite each other.
  if (d->flags & O_APPEND) d->pos = off_t(d->file->data.size());
  ssize_t k = WriteAt(*d, buf, n, d->pos);
  if (k > 0) d->pos += k;
  return k;
}

int MemFiles::FStat(int fd, struct stat* st) {
  Descriptor* d = Find(fd);
  if (!d) return -1;
  Fill(*d->file, st);
  return 0;
}

int MemFiles::Stat(const char* path, struct stat* st) {
  std::string buf;
  const std::string_view p = Key(path, buf);
  auto it = files_.find(p);
  if (it != files_.end()) {
    Fill(*it->second, st);
    return 0;
  }
  if (dirs_.count(p)) {
    std::memset(st, 0, sizeof *st);
    st->st_dev = 0x3E3;
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  errno = ENOENT;
  return -1;
}

int MemFiles::FTruncate(int fd, off_t size) {
  Descriptor* d = Find(fd);
  if (!d) return -1;
  if ((d->flags & O_ACCMODE) == O_RDONLY || size < 0) {
    errno = EINVAL;
    return -1;
  }
  // Growing adds zeros and shrinking drops the tail. The positions of open descriptors stay where
  // they are, even if they now lie past the end.
  d->file->data.resize(size_t(size), 0);
  return 0;
}

int MemFiles::Rename(const char* from, const char* to) {
  std::string fbuf, tbuf;
  const std::string_view f = Key(from, fbuf), t = Key(to, tbuf);
  // Both ends are checked because the old name disappears too. If the source is refused, the
  // target is not looked at and one violation is reported.
  if (!MayWrite(f, "rename") || !MayWrite(t, "rename over")) return -1;
  auto it = files_.find(f);
  if (it == files_.end()) {
    errno = dirs_.count(f) ? EXDEV : ENOENT;  // directories are never renamed by the program
    return -1;
  }
  if (dirs_.count(t)) {
    errno = EISDIR;
    return -1;
  }
  if (!dirs_.count(Parent(t))) {
    errno = ENOENT;
    return -1;
  }
  // Comes after the lookup, so renaming a missing file onto itself still fails with ENOENT.
  if (f == t) return 0;
  auto file = std::move(it->second);
  files_.erase(it);
  // Takes the place of a file already at the target. Descriptors open on the replaced file keep
  // its content until they are closed.
  files_.insert_or_assign(std::string(t), std::move(file));
  return 0;
}

int MemFiles::Unlink(const char* path) {
  std::string buf;
  const std::string_view p = Key(path, buf);
  if (!MayWrite(p, "unlink")) return -1;
  if (auto it = files_.find(p); it != files_.end()) {
    // Removes the name. The content goes with the last descriptor that still holds the file.
    files_.erase(it);
    return 0;
  }
  errno = dirs_.count(p) ? EISDIR : ENOENT;
  return -1;
}

int MemFiles::Chmod(const char* path, mode_t mode) {
  std::string buf;
  const std::string_view p = Key(path, buf);
  if (!MayWrite(p, "chmod")) return -1;
  auto it = files_.find(p);
  if (it == files_.end()) {
    errno = dirs_.count(p) ? EPERM : ENOENT;
    return -1;
  }
  // Stored as given, without the umask that Open applies. Open does not consult it, so a file of
  // mode 0 can still be opened; the mode shows up in Stat and FStat.
  it->second->mode = mode & 07777;
  return 0;
}

bool MemFiles::List(const char* path, std::vector<std::string>& names) {
  names.clear();
  std::string buf;
  const std::string_view p = Key(path, buf);
  if (!dirs_.count(p)) {
    errno = files_.count(p) ? ENOTDIR : ENOENT;
    return false;
  }
  const std::string prefix = p == "/" ? std::string("/") : std::string(p) + "/";
  auto children = [&](const auto& container, auto key) {
    // The containers are ordered by path, so the entries below the directory lie together: start
    // at the prefix and stop at the first path without it.
    for (auto it = container.lower_bound(prefix); it != container.end(); ++it) {
      const std::string& q = key(*it);
      if (q.compare(0, prefix.size(), prefix) != 0) break;
      // Keeps direct children only. For "/a" the path "/a/b" counts and "/a/b/c" does not; the
      // size test leaves out the root when the root itself is listed.
      if (q.size() > prefix.size() && q.find('/', prefix.size()) == std::string::npos)
        names.push_back(q.substr(prefix.size()));
    }
  };
  children(files_, [](const auto& kv) -> const std::string& { return kv.first; });
  children(dirs_, [](const std::string& d) -> const std::string& { return d; });
  // Files and directories arrive as two separate runs, so they are merged into one order here.
  // Unlike a host listing, the names include no "." or "..".
  std::sort(names.begin(), names.end());
  return true;
}

// ---- The host file calls --------------------------------------------------------------------------

namespace {
MemFiles* g_mem = nullptr;
}

// The object is not owned and must live until it is replaced. Switch with no descriptors open, as
// a number from one side means nothing to the other.
void UseMemFiles(MemFiles* files) { g_mem = files; }

namespace sys {

int open(const char* path, int flags, mode_t mode) {
  return g_mem ? g_mem->Open(path, flags, mode) : ::open(path, flags, mode);
}
int close(int fd) { return g_mem ? g_mem->Close(fd) : ::close(fd); }
ssize_t read(int fd, void* buf, size_t n) {
  return g_mem ? g_mem->Read(fd, buf, n) : ::read(fd, buf, n);
}
ssize_t write(int fd, const void* buf, size_t n) {
  return g_mem ? g_mem->Write(fd, buf, n) : ::write(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t pos) {
  return g_mem ? g_mem->PRead(fd, buf, n, pos) : ::pread(fd, buf, n, pos);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos) {
  return g_mem ? g_mem->PWrite(fd, buf, n, pos) : ::pwrite(fd, buf, n, pos);
}
int fstat(int fd, struct stat* st) { return g_mem ? g_mem->FStat(fd, st) : ::fstat(fd, st); }
int stat(const char* path, struct stat* st) {
  return g_mem ? g_mem->Stat(path, st) : ::stat(path, st);
}
int ftruncate(int fd, off_t size) {
  return g_mem ? g_mem->FTruncate(fd, size) : ::ftruncate(fd, size);
}
int rename(const char* from, const char* to) {
  return g_mem ? g_mem->Rename(from, to) : ::rename(from, to);
}
int unlink(const char* path) { return g_mem ? g_mem->Unlink(path) : ::unlink(path); }
int chmod(const char* path, mode_t mode) {
  return g_mem ? g_mem->Chmod(path, mode) : ::chmod(path, mode);
}
void* map(int fd, size_t size) {
  // Tells the caller to read the file instead.
  if (g_mem) return nullptr;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  // mmap reports failure as MAP_FAILED, which is not null. A size of 0 fails as well and so gives
  // nullptr.
  return p == MAP_FAILED ? nullptr : p;
}
int unmap(void* p, size_t size) { return g_mem ? -1 : ::munmap(p, size); }

// A listing belongs to the side that opened it: readdir and closedir go by host, not by g_mem, so
// it can be finished after a switch.
struct Dir {
  DIR* host = nullptr;             // the host's listing, or
  std::vector<std::string> names;  // the names in memory
  size_t next = 0;
  dirent entry{};
};

Dir* opendir(const char* path) {
  // Owned here until release, so a failed open frees it on the way out.
  auto dir = std::make_unique<Dir>();
  if (g_mem) {
    if (!g_mem->List(path, dir->names)) return nullptr;
  } else if (!(dir->host = ::opendir(path))) {
    return nullptr;
  }
  return dir.release();
}

dirent* readdir(Dir* dir) {
  if (dir->host) return ::readdir(dir->host);
  while (dir->next < dir->names.size()) {
    const std::string& name = dir->names[dir->next++];
    if (name.size() >= sizeof dir->entry.d_name) continue;  // the host could not hold it
    // Copies the closing zero too. The other fields of entry stay zero, so d_type says nothing
    // about the kind, and the next call overwrites the name.
    std::memcpy(dir->entry.d_name, name.c_str(), name.size() + 1);
    return &dir->entry;
  }
  return nullptr;
}

int closedir(Dir* dir) {
  // Frees the Dir on return, after the host's listing has been closed.
  std::unique_ptr<Dir> owned(dir);
  return owned->host ? ::closedir(owned->host) : 0;
}

}  // namespace sys
}  // namespace zarc
