// The host file calls of the platform layer. Every file that base/OS.cpp opens, reads, writes,
// truncates, renames, removes or lists goes through these calls. They are the POSIX calls of
// the same names, unless UseMemFiles has put a file system held in memory in their place:
// the fuzz targets run the whole program on it, so a run touches no disk and a write outside
// the one directory it may write to is caught where it happens.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace zarc {

class MemFiles;
// From now on the calls below work on files (nullptr: on the host's own files again).
void UseMemFiles(MemFiles* files);

namespace sys {

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buf, size_t n);
ssize_t write(int fd, const void* buf, size_t n);
ssize_t pread(int fd, void* buf, size_t n, off_t pos);
ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos);
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
int ftruncate(int fd, off_t size);
int rename(const char* from, const char* to);
int unlink(const char* path);
int chmod(const char* path, mode_t mode);
// A read-only mapping of the first size bytes of an open file, or nullptr where the file
// system cannot map (the one in memory): read the file then.
void* map(int fd, size_t size);
int unmap(void* p, size_t size);

// A directory listing: the entries of the host's readdir, or of the file system in memory.
struct Dir;
Dir* opendir(const char* path);
dirent* readdir(Dir* dir);
int closedir(Dir* dir);

}  // namespace sys
}  // namespace zarc
