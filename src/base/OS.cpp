// The platform layer: console, pause, program directory, DOS-style paths on POSIX, byte files
// kept open and cached, text files, external programs.
#include "base/OS.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "base/HostFiles.h"
#include "base/HugePages.h"

namespace zarc {

// ---- Console ---------------------------------------------------------------------------------

namespace {
class StdoutConsole : public Console {
 public:
  void Write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
};
StdoutConsole g_stdout_console;
Console* g_console = nullptr;
}  // namespace

Console& TheConsole() { return g_console ? *g_console : g_stdout_console; }
void SetConsole(Console* console) { g_console = console; }
void Write(std::string_view text) { TheConsole().Write(text); }
void WriteLn(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  TheConsole().Write(line);
}

// ---- Pause -----------------------------------------------------------------------------------

namespace {
std::function<void(unsigned)>& PauseHookSlot() {
  static std::function<void(unsigned)> hook;
  return hook;
}
}  // namespace

void SetPauseHook(std::function<void(unsigned ms)> hook) { PauseHookSlot() = std::move(hook); }
const std::function<void(unsigned ms)>& PauseHook() { return PauseHookSlot(); }

// ---- Program directory -------------------------------------------------------------------------

namespace {
std::string& ProgramDirOverride() {
  static std::string dir;
  return dir;
}
std::string ExecutableDir() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  buf.resize(size_t(n));
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return "./";
  return buf.substr(0, slash + 1);
}
}  // namespace

std::string ProgramDir() {
  if (!ProgramDirOverride().empty()) return ProgramDirOverride();
  static const std::string exe_dir = ExecutableDir();
  return exe_dir;
}

void SetProgramDir(std::string dir) {
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir.push_back('/');
  ProgramDirOverride() = std::move(dir);
}

// ---- User configuration ------------------------------------------------------------------------

namespace {
struct UserConfig {
  bool replaced = false;
  std::string dir;
};
UserConfig& UserConfigSlot() {
  static UserConfig slot;
  return slot;
}
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir;
}
}  // namespace

std::string UserConfigDir() {
  const UserConfig& slot = UserConfigSlot();
  if (slot.replaced) return slot.dir;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return WithSlash(xdg) + "zarc/";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return WithSlash(home) + ".config/zarc/";
  return {};
}

void SetUserConfigDir(std::string dir) {
  UserConfigSlot() = {true, WithSlash(std::move(dir))};
}

void ResetUserConfigDir() { UserConfigSlot() = {}; }

// ---- Work files and pending outputs (state) -----------------------------------------------

namespace {

// The work files of the process that still exist, as host paths. SIGINT and SIGTERM are held
// off while the list changes, so the handler always sees it whole.
std::vector<std::string>& WorkFiles() {
  static std::vector<std::string> files;
  return files;
}

class HoldSignals {
 public:
  HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~HoldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t old_;
};

void AddWorkFile(const std::string& host) {
  HoldSignals hold;
  WorkFiles().push_back(host);
}

void DropWorkFile(std::string_view host) {
  HoldSignals hold;
  auto& files = WorkFiles();
  auto it = std::find(files.begin(), files.end(), host);
  if (it != files.end()) files.erase(it);
}

uint64_t& WorkSequence() {
  static uint64_t seq = 0;
  return seq;
}

bool IsWorkFile(std::string_view host) {
  const auto& files = WorkFiles();
  return std::find(files.begin(), files.end(), host) != files.end();
}

// An output being written: its path on the host (existing or to be created) and the work
// file that stands for it until it is committed.
struct Pending {
  std::string target, work;
  bool failed = false;
};
struct Routing {
  bool on = false;
  std::vector<Pending> pending;
};
Routing& Route() {
  static Routing r;
  return r;
}

// Whether two host paths name one file on DOS: the same directory, names equal but for case.
bool SameTarget(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  size_t sa = a.rfind('/'), sb = b.rfind('/');
  if (sa != sb) return false;
  size_t dir = sa == std::string::npos ? 0 : sa + 1;
  if (a.compare(0, dir, b, 0, dir) != 0) return false;
  for (size_t i = dir; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

Pending* FindPending(const std::string& target) {
  for (Pending& p : Route().pending)
    if (SameTarget(p.target, target)) return &p;
  return nullptr;
}

}  // namespace

// ---- Paths -------------------------------------------------------------------------------------

namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

std::string Join(const std::string& dir, std::string_view comp) {
  if (dir.empty()) return std::string(comp);
  if (dir.back() == '/') return dir + std::string(comp);
  return dir + "/" + std::string(comp);
}

bool Exists(const std::string& host) {
  struct stat st;
  return sys::stat(host.c_str(), &st) == 0;
}

// Whether a name is already a DOS 8.3 name (only longer names have a "~n" short form).
bool IsShortName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (ext.find('.') != std::string_view::npos) return false;
  return name.find_first_of(" +,;=[]") == std::string_view::npos;
}

// A "~n" short name: the first characters of the basis, "~", digits, up to eight in all; an
// optional extension of up to three.
bool ParseTildeName(std::string_view q, std::string& prefix, std::string& ext) {
  size_t dot = q.find('.');
  std::string_view base = q.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string() : Upper(q.substr(dot + 1));
  if (base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  size_t tilde = base.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0) return false;
  std::string_view digits = base.substr(tilde + 1);
  if (digits.empty() || tilde + digits.size() + 1 > 8) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  prefix = Upper(base.substr(0, tilde));
  return true;
}

// Whether the "~n" short name prefix~digits.ext can be the short form of the long name: the
// basis (the name without blanks and inner dots, upper case) begins with the prefix, which
// is as long as the basis allows beside "~" and the digits, and the extension's first
// three characters are ext.
bool TildeFits(std::string_view name, const std::string& prefix, size_t digits,
               const std::string& ext) {
  size_t dot = name.rfind('.');
  if (dot == 0) dot = std::string_view::npos;  // a leading dot starts no extension
  std::string_view base = name.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::string basis;
  for (char c : base)
    if (c != ' ' && c != '.') basis.push_back(std::strchr("+,;=[]", c) ? '_' : c);
  basis = Upper(basis);
  std::string own_ext;
  for (char c : e)
    if (c != ' ' && own_ext.size() < 3) own_ext.push_back(c);
  const size_t room = 8 - 1 - digits;
  return Upper(own_ext) == ext && basis.substr(0, room) == prefix;
}

enum class Found { kOne, kNone, kSeveral };

// The directory entry that comp names: the exact name, else the one entry equal to it but for
// case, else (when short names may match and comp has the "~n" form) the one long name whose
// short form comp can be.
Found FindEntry(const std::string& dir, std::string_view comp, bool short_names,
                std::string& entry) {
  if (Exists(Join(dir, comp))) {
    entry.assign(comp);
    return Found::kOne;
  }
  sys::Dir* d = sys::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return Found::kNone;
  const std::string want = Upper(comp);
  std::string tilde_prefix, tilde_ext;
  const bool tilde = short_names && ParseTildeName(comp, tilde_prefix, tilde_ext);
  const size_t digits = tilde ? comp.substr(0, comp.find('.')).size() - tilde_prefix.size() - 1 : 0;
  std::vector<std::string> same_case, short_match;
  while (dirent* ent = sys::readdir(d)) {
    std::string_view name = ent->d_name;
    if (name == "." || name == "..") continue;
    if (Upper(name) == want)
      same_case.emplace_back(name);
    else if (tilde && !IsShortName(name) && TildeFits(name, tilde_prefix, digits, tilde_ext))
      short_match.emplace_back(name);
  }
  sys::closedir(d);
  const std::vector<std::string>& found = same_case.empty() ? short_match : same_case;
  if (found.size() > 1) return Found::kSeveral;
  if (found.empty()) return Found::kNone;
  entry = found[0];
  return Found::kOne;
}

}  // namespace

PathLookup LookupPath(std::string_view program_path, bool writing) {
  PathLookup r;
  std::string p(program_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return r;
  if (p.size() >= PATH_MAX) {
    r.state = PathState::kTooLong;
    return r;
  }
  std::vector<std::string_view> comps;
  std::string_view rest = p;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view c = rest.substr(0, slash);
    if (!c.empty()) comps.push_back(c);
    if (c.size() > NAME_MAX) {
      r.state = PathState::kTooLong;
      return r;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (Exists(p)) {
    r.state = PathState::kFound;
    r.host = std::move(p);
    return r;
  }
  std::string cur = p[0] == '/' ? "/" : "";
  // A directory that exists as written matches exactly, component by component: only the
  // name inside it is looked for (the usual case of a new output beside its input).
  size_t first = 0;
  if (comps.size() > 1) {
    std::string dir = cur;
    for (size_t i = 0; i + 1 < comps.size(); ++i) dir = Join(dir, comps[i]);
    if (Exists(dir)) {
      cur = std::move(dir);
      first = comps.size() - 1;
    }
  }
  for (size_t i = first; i < comps.size(); ++i) {
    std::string_view c = comps[i];
    const bool last = i + 1 == comps.size();
    if (c == "." || c == "..") {
      cur = Join(cur, c);
      continue;
    }
    std::string entry;
    // Directories are looked up as for reading; a file written never takes a short name.
    switch (FindEntry(cur, c, !(last && writing), entry)) {
      case Found::kOne:
        cur = Join(cur, entry);
        break;
      case Found::kSeveral:
        r.state = PathState::kAmbiguous;
        return r;
      case Found::kNone:
        if (!last) return r;  // the directory is missing
        r.state = PathState::kMissing;
        r.host = Join(cur, c);  // a new file, named as formed
        return r;
    }
  }
  if (cur.size() >= PATH_MAX) {
    r.state = PathState::kTooLong;
    r.host.clear();
    return r;
  }
  r.state = PathState::kFound;
  r.host = std::move(cur);
  return r;
}

namespace {
// The work file that stands for the output at program_path, or nullptr.
Pending* PendingOf(std::string_view program_path) {
  if (Route().pending.empty()) return nullptr;
  std::string target = LookupPath(program_path, true).host;
  return target.empty() ? nullptr : FindPending(target);
}
}  // namespace

std::string HostPath(std::string_view program_path) {
  if (Pending* p = PendingOf(program_path)) return p->work;
  return LookupPath(program_path, false).host;
}

std::string HostPathForWriting(std::string_view program_path) {
  PathLookup l = LookupPath(program_path, true);
  if (!l.host.empty() && !Route().pending.empty())
    if (Pending* p = FindPending(l.host)) return p->work;
  return std::move(l.host);
}

// ---- Byte files ---------------------------------------------------------------------------------

namespace {

// Files larger than this are read with positioned reads instead of being held in memory.
constexpr int64_t kMaxCachedSize = int64_t(256) << 20;
constexpr size_t kMaxOpenFiles = 32;

// Content bytes that a resize adds without a value are left unset: a file is read over them
// at once, and a write that extends the content gives the gap its zeros explicitly.
template <class T>
struct UnsetAllocator : HugePageAllocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct Entry {
  std::string host;
  FileId id;
  int fd = -1;
  bool writable = false;
  bool work = false;  // the file is a work file (an output not yet committed)
  bool loaded = false;
  int64_t size = 0;
  std::vector<uint8_t, UnsetAllocator<uint8_t>> data;
  uint64_t used = 0;
};

struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct FileCache {
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<std::string, Entry*, PathHash, std::equal_to<>> by_path;
  Entry* last = nullptr;
  std::string last_path;
  uint64_t tick = 0;
};

FileCache& Cache() {
  static FileCache cache;
  return cache;
}

// Read; Write into an existing file; Create when missing (content kept); Truncate (created
// when missing, emptied at once by the caller).
enum class Mode { Read, Write, Create, Truncate };

void Drop(Entry* e) {
  FileCache& c = Cache();
  for (auto it = c.by_path.begin(); it != c.by_path.end();) {
    if (it->second == e)
      it = c.by_path.erase(it);
    else
      ++it;
  }
  if (c.last == e) {
    c.last = nullptr;
    c.last_path.clear();
  }
  if (e->fd >= 0) sys::close(e->fd);
  auto it = std::find_if(c.entries.begin(), c.entries.end(),
                         [e](const std::unique_ptr<Entry>& p) { return p.get() == e; });
  if (it != c.entries.end()) c.entries.erase(it);
}

// Whether path is the path the cache last used: compared eight bytes at a time from the end,
// where paths of one run differ (extensions and names) when they do.
bool SamePath(std::string_view path, const std::string& last) {
  size_t n = path.size();
  if (n != last.size()) return false;
  const char* a = path.data();
  const char* b = last.data();
  if (n < 8) return std::memcmp(a, b, n) == 0;
  uint64_t x, y;
  for (; n >= 8; n -= 8) {
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    if (x != y) return false;
  }
  if (n == 0) return true;
  std::memcpy(&x, a, 8);  // the first n bytes, with some already compared
  std::memcpy(&y, b, 8);
  return x == y;
}

Entry* Lookup(std::string_view path) {
  FileCache& c = Cache();
  if (c.last && SamePath(path, c.last_path)) return c.last;
  auto it = c.by_path.find(path);
  return it == c.by_path.end() ? nullptr : it->second;
}

Entry* FindById(const FileId& id) {
  for (auto& e : Cache().entries)
    if (e->id == id) return e.get();
  return nullptr;
}

Entry* AddEntry(std::string host, int fd, bool writable, const struct stat& st) {
  FileCache& c = Cache();
  if (c.entries.size() >= kMaxOpenFiles) {
    auto lru = std::min_element(
        c.entries.begin(), c.entries.end(),
        [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
          return a->used < b->used;
        });
    Drop(lru->get());
  }
  auto e = std::make_unique<Entry>();
  e->host = std::move(host);
  e->id = FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  e->fd = fd;
  e->writable = writable;
  e->size = int64_t(st.st_size);
  c.entries.push_back(std::move(e));
  return c.entries.back().get();
}

// Opens a regular file at a host path; -1 (nothing left open) when it is no regular file.
int OpenRegular(const std::string& host, int flags, struct stat& st) {
  int fd = sys::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    sys::close(fd);
    return -1;
  }
  return fd;
}

bool PWriteAll(int fd, const void* src, size_t n, int64_t pos) {
  auto* p = static_cast<const uint8_t*>(src);
  while (n > 0) {
    ssize_t w = sys::pwrite(fd, p, n, off_t(pos));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    pos += w;
  }
  return true;
}

bool CopyHostFile(const std::string& from, const std::string& to) {
  int in = sys::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = sys::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool ok = out >= 0;
  // Blocks of up to 1 MB; a small file takes a block of its own size.
  struct stat st;
  const int64_t size = sys::fstat(in, &st) == 0 ? int64_t(st.st_size) : 0;
  std::vector<uint8_t> block(size_t(std::clamp<int64_t>(size, 4096, int64_t(1) << 20)));
  int64_t pos = 0;
  while (ok) {
    ssize_t r = sys::read(in, block.data(), block.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    ok = PWriteAll(out, block.data(), size_t(r), pos);
    pos += r;
  }
  if (out >= 0 && sys::close(out) != 0) ok = false;
  sys::close(in);
  return ok;
}

// The host file a write to path goes to. While outputs are routed, the first write to an
// output of the run starts its work file beside it (with the output's present content when
// keep is set) and every later write and read of the path meets the work file.
std::string RouteWrite(std::string_view path, bool keep) {
  std::string target = LookupPath(path, true).host;
  Routing& r = Route();
  if (target.empty() || !r.on) return target;
  if (Pending* p = FindPending(target)) return p->work;
  if (IsWorkFile(target)) return target;
  struct stat st;
  const bool exists = sys::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return target;  // no regular file: opening it fails
  if (exists) {
    // What the cache holds of the file now belongs to the file as it was before the run.
    const FileId id{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    while (Entry* e = FindById(id)) Drop(e);
  }
  std::string work = NewWorkPath(target);
  Pending p{target, work};
  if (keep && exists && !CopyHostFile(target, work)) p.failed = true;
  r.pending.push_back(std::move(p));
  return work;
}

Entry* Open(std::string_view path, Mode mode) {
  FileCache& c = Cache();
  const bool write = mode != Mode::Read;
  const bool route = write && Route().on;
  if (c.last && (!write || c.last->writable) && (!route || c.last->work) &&
      SamePath(path, c.last_path)) {
    c.last->used = ++c.tick;
    return c.last;  // the file of the previous call: nothing to look up
  }
  Entry* e = Lookup(path);
  if (e && route && !e->work) e = nullptr;  // a file before the run: writes go to a work file
  if (!e) {
    std::string host = write ? RouteWrite(path, mode != Mode::Truncate) : HostPath(path);
    if (host.empty()) return nullptr;
    struct stat st;
    if (sys::stat(host.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return nullptr;
      e = FindById(FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)});
      if (!e) {
        int fd = OpenRegular(host, write ? O_RDWR : O_RDONLY, st);
        if (fd < 0) return nullptr;
        const bool work = IsWorkFile(host);
        e = AddEntry(std::move(host), fd, write, st);
        e->work = work;
      }
    } else if (mode == Mode::Create || mode == Mode::Truncate) {
      int fd = OpenRegular(host, O_RDWR | O_CREAT, st);
      if (fd < 0) return nullptr;
      const bool work = IsWorkFile(host);
      e = AddEntry(std::move(host), fd, true, st);
      e->work = work;
    } else {
      return nullptr;
    }
    c.by_path.insert_or_assign(std::string(path), e);
  }
  if (mode != Mode::Read && !e->writable) {
    // First write to a file so far only read: open it again for reading and writing.
    struct stat st;
    int fd = OpenRegular(e->host, O_RDWR, st);
    if (fd < 0) return nullptr;
    if (FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)} != e->id) {
      sys::close(fd);
      return nullptr;
    }
    sys::close(e->fd);
    e->fd = fd;
    e->writable = true;
  }
  e->used = ++c.tick;
  c.last = e;
  c.last_path.assign(path);
  return e;
}

void Load(Entry* e) {
  if (e->loaded || e->size > kMaxCachedSize) return;
  e->data.resize(size_t(e->size));
  size_t got = 0;
  while (got < e->data.size()) {
    ssize_t r = sys::pread(e->fd, e->data.data() + got, e->data.size() - got, off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  e->data.resize(got);
  e->size = int64_t(got);
  e->loaded = true;
}


// Writes n bytes at pos of an open entry and keeps the cached content equal to the file.
bool WriteEntry(Entry* e, int64_t pos, const void* src, int32_t n) {
  if (n == 0) return true;
  if (!PWriteAll(e->fd, src, size_t(n), pos)) {
    // Whatever part reached the disk is unknown: read the file afresh next time.
    struct stat st;
    e->loaded = false;
    e->data.clear();
    if (sys::fstat(e->fd, &st) == 0) e->size = int64_t(st.st_size);
    return false;
  }
  int64_t end = pos + n;
  if (e->loaded) {
    if (end > kMaxCachedSize) {
      e->loaded = false;
      e->data.clear();
      e->data.shrink_to_fit();
    } else {
      if (int64_t(e->data.size()) < end) e->data.resize(size_t(end), 0);
      std::memcpy(e->data.data() + pos, src, size_t(n));
    }
  }
  e->size = std::max(e->size, end);
  return true;
}

// The work file at host work has been renamed to host target: what the cache holds of the
// file that target named before (old_id, when there was one) is dropped, and entries of the
// work file now name target.
void RenamedInCache(const std::string& work, const std::string& target, const FileId* old_id) {
  FileCache& c = Cache();
  std::vector<Entry*> stale;
  for (auto& e : c.entries)
    if (e->host == target || (old_id && e->id == *old_id)) stale.push_back(e.get());
  for (Entry* e : stale) Drop(e);
  for (auto& e : c.entries)
    if (e->host == work) {
      e->host = target;
      e->work = IsWorkFile(target);
    }
}

std::vector<std::string>& Failures() {
  static std::vector<std::string> failures;
  return failures;
}

void RecordFailure(std::string_view path) {
  auto& f = Failures();
  if (std::find(f.begin(), f.end(), path) == f.end()) f.emplace_back(path);
}

// Drops every cache entry of the file at a host path.
void ForgetHost(const std::string& host) {
  FileCache& c = Cache();
  std::vector<Entry*> gone;
  for (auto& e : c.entries)
    if (e->host == host) gone.push_back(e.get());
  for (Entry* e : gone) Drop(e);
}

}  // namespace

bool GetFileId(std::string_view program_path, FileId& id) {
  if (Entry* e = Lookup(program_path)) {
    id = e->id;
    return true;
  }
  std::string host = HostPath(program_path);
  struct stat st;
  if (host.empty() || sys::stat(host.c_str(), &st) != 0) return false;
  id = FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

bool SameFile(std::string_view a, std::string_view b) {
  FileId ia, ib;
  return GetFileId(a, ia) && GetFileId(b, ib) && ia == ib;
}

int32_t FileSizeOf(std::string_view path) {
  Entry* e = Open(path, Mode::Read);
  if (!e) return -1;
  return int32_t(std::min<int64_t>(e->size, INT32_MAX));
}

int32_t ReadAt(std::string_view path, int32_t pos, void* dst, int32_t n) {
  if (n <= 0 || !dst) return 0;
  FileCache& c = Cache();
  Entry* e = c.last;
  // The file of the previous call, held in memory: the record is one copy. (Its use tick
  // needs no update: every other file that is used after it takes a later one.)
  if (e && e->loaded && pos >= 0 && SamePath(path, c.last_path)) {
    int32_t k = int32_t(std::clamp<int64_t>(e->size - pos, 0, n));
    if (k > 0) std::memcpy(dst, e->data.data() + pos, size_t(k));
    if (k < n) std::memset(static_cast<uint8_t*>(dst) + k, 0, size_t(n - k));
    return k;
  }
  std::memset(dst, 0, size_t(n));
  if (pos < 0) return 0;
  e = Open(path, Mode::Read);
  if (!e) return 0;
  Load(e);
  if (pos >= e->size) return 0;
  auto k = int32_t(std::min<int64_t>(n, e->size - pos));
  if (e->loaded) {
    std::memcpy(dst, e->data.data() + pos, size_t(k));
    return k;
  }
  int32_t got = 0;
  auto* p = static_cast<uint8_t*>(dst);
  while (got < k) {
    ssize_t r = sys::pread(e->fd, p + got, size_t(k - got), off_t(pos) + got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += int32_t(r);
  }
  return got;
}

bool WriteAt(std::string_view path, int32_t pos, const void* src, int32_t n) {
  if (pos < 0 || n < 0 || (n > 0 && !src)) return false;
  Entry* e = Open(path, Mode::Write);
  if (!e || !WriteEntry(e, pos, src, n)) {
    RecordWriteFailure(path);
    return false;
  }
  return true;
}

bool WriteThrough(std::string_view path, int32_t pos, const void* src, int32_t n) {
  if (pos < 0 || n < 0 || (n > 0 && !src)) return false;
  Entry* e = Open(path, Mode::Write);
  if (e && e->loaded) {
    // The file is read afresh should anything read it later.
    e->loaded = false;
    decltype(e->data)().swap(e->data);
  }
  if (!e || !WriteEntry(e, pos, src, n)) {
    RecordWriteFailure(path);
    return false;
  }
  return true;
}

bool AppendTo(std::string_view path, const void* src, int32_t n) {
  if (n < 0 || (n > 0 && !src)) return false;
  Entry* e = Open(path, Mode::Create);
  if (!e || !WriteEntry(e, e->size, src, n)) {
    RecordWriteFailure(path);
    return false;
  }
  return true;
}

bool CreateEmpty(std::string_view path) {
  Entry* e = Open(path, Mode::Truncate);
  if (!e || sys::ftruncate(e->fd, 0) != 0) {
    RecordWriteFailure(path);
    return false;
  }
  e->data.clear();
  e->size = 0;
  e->loaded = true;
  return true;
}

void ForgetFile(std::string_view path) {
  Entry* e = Lookup(path);
  if (!e) {
    FileId id;
    if (GetFileId(path, id)) e = FindById(id);
  }
  if (e) Drop(e);
}

void CloseAllFiles() {
  FileCache& c = Cache();
  for (auto& e : c.entries)
    if (e->fd >= 0) sys::close(e->fd);
  c.entries.clear();
  c.by_path.clear();
  c.last = nullptr;
  c.last_path.clear();
}

bool ReadWholeFile(std::string_view path, std::string& out) {
  out.clear();
  int32_t size = FileSizeOf(path);
  if (size < 0) return false;
  out.resize(size_t(size));
  int32_t got = ReadAt(path, 0, out.data(), size);
  out.resize(size_t(std::max(got, 0)));
  return true;
}

bool CachedContent(std::string_view path, std::span<const uint8_t>& view) {
  view = {};
  Entry* e = Open(path, Mode::Read);
  if (!e) return false;
  Load(e);
  if (!e->loaded) return false;
  view = std::span<const uint8_t>(e->data.data(), e->data.size());
  return true;
}

MappedFile::~MappedFile() { Unmap(); }

void MappedFile::Unmap() {
  if (map_ != nullptr) sys::unmap(map_, size_);
  map_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::Map(std::string_view path) {
  Unmap();
  const std::string host = HostPath(path);
  if (host.empty()) return false;
  const int fd = sys::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = sys::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (ok && st.st_size > 0) {
    map_ = sys::map(fd, size_t(st.st_size));
    ok = map_ != nullptr;
    if (ok) {
      data_ = static_cast<const uint8_t*>(map_);
      size_ = size_t(st.st_size);
    }
  }
  sys::close(fd);
  return ok;
}

void RecordWriteFailure(std::string_view path) {
  if (Pending* p = PendingOf(path)) p->failed = true;  // never committed
  RecordFailure(path);
}
const std::vector<std::string>& WriteFailures() { return Failures(); }
void ClearWriteFailures() { Failures().clear(); }

void Reset_OS() {
  CloseAllFiles();
  RemoveWorkFiles();
  Route() = {};
  ClearWriteFailures();
}

// ---- Work files -------------------------------------------------------------------------------

namespace {

// The host directory (ending in "/", or empty for the current one) of a program path.
std::string HostDirOf(std::string_view program_path) {
  size_t sep = program_path.find_last_of("\\/");
  if (sep == std::string_view::npos) return {};
  std::string dir = sep == 0 ? std::string("/") : HostPath(program_path.substr(0, sep));
  if (dir.empty()) {
    dir.assign(program_path.substr(0, sep));  // missing: the name fails where it is used
    std::replace(dir.begin(), dir.end(), '\\', '/');
  }
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string CreateWorkFile(std::string_view beside, std::string_view ext = ".tmp") {
  const std::string dir = HostDirOf(beside);
  std::string name;
  for (int tries = 0; tries < 1000; ++tries) {
    name = dir + ".zarc-" + std::to_string(::getpid()) + "-" + std::to_string(++WorkSequence()) +
           std::string(ext);
    // Known before it exists, so that a signal arriving meanwhile removes it too.
    AddWorkFile(name);
    int fd = sys::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      sys::close(fd);
      break;
    }
    if (errno != EEXIST) break;  // the directory cannot take it: writes to it fail and say so
    DropWorkFile(name);          // another process's file: never ours to remove
  }
  return name;
}

void RemoveWorkFilesNow() {
  for (const std::string& f : WorkFiles()) sys::unlink(f.c_str());
}

extern "C" void OnTerminateSignal(int sig) {
  RemoveWorkFilesNow();
  ::_exit(sig == SIGINT ? 130 : 143);
}

}  // namespace

std::string NewWorkPath(std::string_view beside) { return CreateWorkFile(beside); }
std::string NewWorkPath(std::string_view beside, std::string_view ext) {
  return CreateWorkFile(beside, ext);
}

namespace {
// Renames the work file over the host path target (existing or new) and keeps the cache true.
bool ReplaceHost(const std::string& work, const std::string& target) {
  if (target.empty() || target == work) return false;
  struct stat old;
  const bool had_old = sys::stat(target.c_str(), &old) == 0;
  if (had_old && !S_ISREG(old.st_mode)) return false;  // never over a directory or device
  if (had_old) sys::chmod(work.c_str(), old.st_mode & 07777);  // the file keeps its permissions
  if (sys::rename(work.c_str(), target.c_str()) != 0) return false;
  const FileId old_id{uint64_t(old.st_dev), uint64_t(old.st_ino)};
  RenamedInCache(work, target, had_old ? &old_id : nullptr);
  DropWorkFile(work);
  return true;
}
}  // namespace

bool ReplaceFile(const std::string& work, const std::string& path) {
  const std::string target = LookupPath(path, true).host;
  if (target.empty() || target == work || !IsWorkFile(work)) return false;
  Routing& r = Route();
  if (!r.on) return ReplaceHost(work, target);
  // While outputs are routed, the finished file becomes the output's work file; the path
  // itself changes when the output is committed.
  if (Pending* p = FindPending(target)) {
    if (p->work == work) return true;
    if (!ReplaceHost(work, p->work)) return false;
    p->failed = false;     // the output is this file now, whole
    return true;
  }
  struct stat st;
  if (sys::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    const FileId id{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    while (Entry* e = FindById(id)) Drop(e);
  }
  r.pending.push_back({target, work});
  return true;
}

void RouteOutputs(bool on) { Route().on = on; }

bool CommitOutputs(const std::vector<std::string>& held) {
  Routing& r = Route();
  std::vector<std::string> keep;
  for (const std::string& h : held) {
    std::string t = LookupPath(h, true).host;
    if (!t.empty()) keep.push_back(std::move(t));
  }
  bool ok = true;
  std::vector<Pending> still;
  for (Pending& p : r.pending) {
    bool hold = std::any_of(keep.begin(), keep.end(),
                            [&](const std::string& k) { return SameTarget(k, p.target); });
    if (hold) {
      still.push_back(std::move(p));
      continue;
    }
    if (p.failed || !ReplaceHost(p.work, p.target)) {
      // A partial output is never committed: the file of that name stays as it was.
      if (!p.failed) RecordFailure(p.target);
      ForgetHost(p.work);
      sys::unlink(p.work.c_str());
      DropWorkFile(p.work);
      ok = false;
    }
  }
  r.pending = std::move(still);
  return ok;
}

void DiscardOutputs() {
  Routing& r = Route();
  for (Pending& p : r.pending) {
    ForgetHost(p.work);
    sys::unlink(p.work.c_str());
    DropWorkFile(p.work);
  }
  r.pending.clear();
}

void DiscardOutput(std::string_view path) {
  Routing& r = Route();
  const std::string target = LookupPath(path, true).host;
  std::erase_if(r.pending, [&](const Pending& p) {
    if (!SameTarget(target, p.target)) return false;
    ForgetHost(p.work);
    sys::unlink(p.work.c_str());
    DropWorkFile(p.work);
    return true;
  });
}

void RemoveWorkFiles() {
  HoldSignals hold;
  RemoveWorkFilesNow();
  WorkFiles().clear();
}

void InstallSignalCleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

// ---- Text files -----------------------------------------------------------------------------------

namespace {
constexpr size_t kTextBuffer = size_t(1) << 20;
}

TextFile::~TextFile() { Close(); }

bool TextFile::Create(std::string_view path) {
  Close();
  path_.assign(path);
  failed_ = false;
  written_ = 0;
  ForgetFile(path);  // what was read of the old content is gone
  std::string host = RouteWrite(path, false);
  fd_ = host.empty() ? -1
                     : sys::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    RecordWriteFailure(path);
    return false;
  }
  open_ = true;  // the buffer grows as the text does, up to kTextBuffer between writes
  return true;
}

void TextFile::Write(std::string_view text) {
  if (!open_) return;
  buffer_.append(text);
  written_ += text.size();
  if (buffer_.size() >= kTextBuffer && !held_) Flush();
}

void TextFile::WriteLn(std::string_view text) {
  if (!open_) return;
  buffer_.append(text);
  buffer_.push_back('\n');
  written_ += text.size() + 1;
  if (buffer_.size() >= kTextBuffer && !held_) Flush();
}

void TextFile::Finish(size_t from) {
  if (!open_) return;
  buffer_.push_back('\n');
  written_ += buffer_.size() - from;
  if (buffer_.size() >= kTextBuffer && !held_) Flush();
}

size_t TextFile::Hold() {
  held_ = open_;
  return buffer_.size();
}

std::string_view TextFile::Since(size_t mark) const {
  return mark < buffer_.size() ? std::string_view(buffer_).substr(mark) : std::string_view();
}

void TextFile::Cut(size_t mark) {
  if (mark >= buffer_.size()) return;
  written_ -= buffer_.size() - mark;
  buffer_.resize(mark);
}

void TextFile::Release() {
  held_ = false;
  if (buffer_.size() >= kTextBuffer) Flush();
}

void TextFile::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  const char* p = buffer_.data();
  size_t n = buffer_.size();
  while (n > 0 && !failed_) {
    ssize_t w = sys::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      RecordWriteFailure(path_);
      break;
    }
    p += w;
    n -= size_t(w);
  }
  buffer_.clear();
}

void TextFile::Close() {
  if (!open_) return;
  Flush();
  if (sys::close(fd_) != 0 && !failed_) {
    failed_ = true;
    RecordWriteFailure(path_);
  }
  fd_ = -1;
  open_ = false;
  held_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  ForgetFile(path_);  // anything read of it while it was being written is stale
}

void ForEachLineOf(std::string_view text, const std::function<void(std::string_view)>& fn) {
  const size_t n = std::min(text.find('\x1A'), text.size());  // Ctrl-Z ends the file
  // Lines end at CR, LF or CR LF: the next of each is found with memchr and kept until passed.
  const char* p = text.data();
  auto next = [&](char c, size_t from) {
    const void* hit = std::memchr(p + from, c, n - from);
    return hit ? size_t(static_cast<const char*>(hit) - p) : n;
  };
  size_t cr = next('\r', 0), lf = next('\n', 0);
  for (size_t i = 0; i < n;) {
    const size_t eol = std::min(cr, lf);
    fn(std::string_view(p + i, eol - i));
    i = eol + (eol == cr && lf == cr + 1 ? 2 : 1);
    if (cr < i) cr = next('\r', std::min(i, n));
    if (lf < i) lf = next('\n', std::min(i, n));
  }
}

bool ForEachTextLine(std::string_view path, const std::function<void(std::string_view)>& fn) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  ForEachLineOf(text, fn);
  return true;
}

bool ReadTextLines(std::string_view path, std::vector<std::string>& lines) {
  lines.clear();
  return ForEachTextLine(path, [&](std::string_view line) { lines.emplace_back(line); });
}

// ---- External programs -------------------------------------------------------------------------

namespace {

std::string FindOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest = path;
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string cand = dir + "/" + std::string(name);
    struct stat st;
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(cand.c_str(), X_OK) == 0)
      return cand;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

bool StartsWithMZ(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char b[2] = {0, 0};
  ssize_t r = ::read(fd, b, 2);
  ::close(fd);
  return r == 2 && b[0] == 'M' && b[1] == 'Z';
}

// Runs args[0] with the argument vector args and waits. Returns the exit status; when the
// program could not be executed, -1 with exec_errno set.
int Spawn(const std::vector<std::string>& args, int& exec_errno) {
  exec_errno = 0;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    exec_errno = errno;
    return -1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid < 0) {
    exec_errno = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(pipefd[0]);
    ::execv(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = ::write(pipefd[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int err = 0;
  ssize_t r;
  do {
    r = ::read(pipefd[0], &err, sizeof err);
  } while (r < 0 && errno == EINTR);
  ::close(pipefd[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (r == ssize_t(sizeof err)) {
    exec_errno = err ? err : ENOEXEC;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int RunProgram(std::string_view program_path, const std::vector<std::string>& params) {
  std::string host = HostPath(program_path);
  struct stat st;
  bool regular = !host.empty() && sys::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  int status = -1;
  bool started = false;
  if (regular) {
    std::vector<std::string> args;
    int err = 0;
    if (::access(host.c_str(), X_OK) == 0) {
      args.push_back(host);
      args.insert(args.end(), params.begin(), params.end());
      status = Spawn(args, err);
      started = err == 0;
    }
    if (!started && StartsWithMZ(host)) {
      std::string wine = FindOnPath("wine");
      if (!wine.empty()) {
        args.assign({wine, host});
        args.insert(args.end(), params.begin(), params.end());
        status = Spawn(args, err);
        started = err == 0;
      }
    }
  }
  // The program may have changed any file: read everything afresh.
  CloseAllFiles();
  if (!started) {
    WriteLn(std::string(program_path) + " could not be started.");
    return -1;
  }
  return status;
}

}  // namespace zarc
