// The platform layer: a DOS program's world on POSIX.
//
// Program paths are DOS-style ("\" or "/" separators, upper case) but keep every character
// of a name; LookupPath maps them to host paths (see there).
//
// Byte files are addressed by path; the layer keeps each file open (and a read file's
// content in memory) across calls, so a record read is a memory copy and a record write one
// positioned write. All writes go through the layer, so the cached content stays coherent.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

// ---- Console ---------------------------------------------------------------------------
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
};
Console& TheConsole();             // the console of the run (stdout unless replaced)
void SetConsole(Console* console);  // nullptr restores stdout
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// A console that keeps what is written (tests, benchmarks).
class CaptureConsole : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }
 private:
  std::string text_;
};

// ---- Pause -----------------------------------------------------------------------------
// When set, Delay calls this instead of waiting (tests and benchmarks inject it).
void SetPauseHook(std::function<void(unsigned ms)> hook);
const std::function<void(unsigned ms)>& PauseHook();

// ---- Program directory -------------------------------------------------------------------
// The directory of the resolved executable (/proc/self/exe), ending in "/", unless replaced.
std::string ProgramDir();
void SetProgramDir(std::string dir);  // empty restores the executable's directory

// ---- User configuration --------------------------------------------------------------------
// The directory of the user's own settings, ending in "/": "$XDG_CONFIG_HOME/zarc/", or
// "$HOME/.config/zarc/" when XDG_CONFIG_HOME is unset, empty or not absolute; empty when
// neither gives one. SetUserConfigDir replaces it (an empty text: none); ResetUserConfigDir
// goes back to the environment.
std::string UserConfigDir();
void SetUserConfigDir(std::string dir);
void ResetUserConfigDir();

// ---- Paths -----------------------------------------------------------------------------
// How a program path maps to the host. "\\" becomes "/"; then each component is looked up in
// its directory: the exact name, else the one entry equal to it but for case. When reading
// (and for every directory on the way), a DOS short name with a "~n" tail ("LONGFI~1.MDL")
// also finds the one long name whose short form it can be; a name without "~" never matches
// a different name. A file written or created takes the exact name, else the one equal to
// it but for case, else it is new and named as formed. Two candidates: none is taken.
enum class PathState {
  kNone,       // the directory part cannot be found
  kFound,      // host names an existing file or directory
  kMissing,    // host is the new file's path in its resolved directory
  kAmbiguous,  // two entries fit one component
  kTooLong,    // the host cannot take the path (PATH_MAX, NAME_MAX)
};
struct PathLookup {
  PathState state = PathState::kNone;
  std::string host;  // empty unless kFound or kMissing
};
PathLookup LookupPath(std::string_view program_path, bool writing);
// The host path for reading (an existing file, or the new name in its resolved directory);
// empty when the directory is missing, the path is ambiguous or too long.
std::string HostPath(std::string_view program_path);
// The same with the rules for writing and creating.
std::string HostPathForWriting(std::string_view program_path);
// Identity of an existing file (device and inode), to compare files once paths are mapped.
struct FileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};
bool GetFileId(std::string_view program_path, FileId& id);
bool SameFile(std::string_view a, std::string_view b);  // both exist and are one file

// ---- Byte files by path -------------------------------------------------------------------
int32_t FileSizeOf(std::string_view path);  // -1 when it cannot be opened
// Reads n bytes at pos into dst; bytes past the end of the file (or all, when the file
// cannot be opened) are zero. Returns the number of bytes that came from the file.
int32_t ReadAt(std::string_view path, int32_t pos, void* dst, int32_t n);
// Writes n bytes at pos into an existing file (extending it). False when it fails; the
// failure is recorded with RecordWriteFailure. Negative pos or n writes nothing.
bool WriteAt(std::string_view path, int32_t pos, const void* src, int32_t n);
bool AppendTo(std::string_view path, const void* src, int32_t n);  // creates when missing
// WriteAt for an output the run does not read back, such as a large binary file written in
// blocks: the cache keeps none of its bytes, so they are never copied or held twice.
bool WriteThrough(std::string_view path, int32_t pos, const void* src, int32_t n);
bool CreateEmpty(std::string_view path);   // create or truncate
void ForgetFile(std::string_view path);   // drop the cached handle and content
void CloseAllFiles();                    // end of a run
// The whole content of a byte file (through the cache). False when it cannot be opened.
bool ReadWholeFile(std::string_view path, std::string& out);
// The content of a byte file as the cache holds it, read-only and without a copy, for
// searches over the whole file. False when the file cannot be opened or is too large to be
// held in memory (read it with ReadAt then). The view stays valid until the next write to
// any file, ForgetFile, CloseAllFiles or the opening of another file through this layer.
bool CachedContent(std::string_view path, std::span<const uint8_t>& view);
// The content of a byte file mapped read-only into memory as it is now, without reading it
// into a buffer, while the object lives: for a large input read once from start to end.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();
  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  // False when the file cannot be opened or mapped (read it another way then).
  bool Map(std::string_view path);

 private:
  void Unmap();
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* map_ = nullptr;
};

// Paths of outputs that could not be opened or written, in the order met, once each.
void RecordWriteFailure(std::string_view path);
const std::vector<std::string>& WriteFailures();
void ClearWriteFailures();
// A new run: every cached file closed, no write failures.
void Reset_OS();

// ---- Work files ----------------------------------------------------------------------------
// A new, unique name in the directory of beside for a private temporary file: no other file
// has it, and no other run or process will use it. The file is created empty; every work
// file that has not been renamed is removed at the end of the run (RemoveWorkFiles), on a
// fatal failure and on SIGINT/SIGTERM. The name is a host path; it is used like any other.
std::string NewWorkPath(std::string_view beside);
// The same with a name that ends in ext (an external program may put its own extension on
// any other name).
std::string NewWorkPath(std::string_view beside, std::string_view ext);
// Renames the work file (a name from NewWorkPath) over path in one step (an existing file equal
// to path but for case keeps its name and permissions) and keeps the file cache coherent.
// False, leaving path as it was, when the rename fails.
bool ReplaceFile(const std::string& work, const std::string& path);
// Outputs whole or not at all. While routing is on, the first write to any file other than a
// work file starts a work file beside it (holding the file's present content unless the
// write empties it), and from then on every read and write of that path meets the work file
// (an output step keeps writing by path and needs to know nothing of it). ReplaceFile then
// makes its work file the output's. CommitOutputs renames every pending output over its path,
// except those named in held; an output that had a write failure is discarded instead (the
// file of that name stays as it was) and false is returned. DiscardOutputs drops them all.
void RouteOutputs(bool on);
bool CommitOutputs(const std::vector<std::string>& held = {});
void DiscardOutputs();
// Drops the pending output of path alone (a conversion that refuses its input): the file of
// that name stays as it was.
void DiscardOutput(std::string_view path);
// Removes every work file still present (pending outputs included). Safe to call anywhere.
void RemoveWorkFiles();
// From now on SIGINT and SIGTERM remove the work files and end the process with 130 / 143.
void InstallSignalCleanup();

// ---- Text files --------------------------------------------------------------------------
// A text output written with "\n" line ends, buffered, created (truncated) on open.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  bool Create(std::string_view path);
  bool IsOpen() const { return open_; }
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  // A line built in place, without a copy: Start gives the text to append it to (the file's
  // own buffer while it is open, else a scratch text), and Finish(from), with the size that
  // text had at Start, ends the line.
  std::string& Start() {
    if (open_) return buffer_;
    scratch_.clear();
    return scratch_;
  }
  void Finish(size_t from);
  void Close();
  uint64_t BytesWritten() const { return written_; }
  // Keeps the text written from now on in memory until Release, so that it can be read back
  // (Since) or taken back (Cut); returns the mark where it begins.
  size_t Hold();
  bool Held() const { return held_; }
  // The mark where the text written next begins, while the text is held.
  size_t Mark() const { return buffer_.size(); }
  std::string_view Since(size_t mark) const;
  void Cut(size_t mark);
  void Release();
 private:
  std::string path_;
  std::string buffer_;
  std::string scratch_;
  int fd_ = -1;
  bool open_ = false;
  bool failed_ = false;
  bool held_ = false;
  uint64_t written_ = 0;
  void Flush();
};

// Reads a text file as lines: a line ends at CR, CR LF or LF; Ctrl-Z ends the file.
// False when the file cannot be opened.
bool ReadTextLines(std::string_view path, std::vector<std::string>& lines);
// The same lines handed to fn one by one, without a copy (each view lasts for its call).
bool ForEachTextLine(std::string_view path, const std::function<void(std::string_view)>& fn);
// The lines of a text already read, as ForEachTextLine hands them.
void ForEachLineOf(std::string_view text, const std::function<void(std::string_view)>& fn);

// ---- External programs ------------------------------------------------------------------
// Starts the program with its parameters (an argument vector, never a shell) and waits for
// it. Runs the file directly when the host can execute it, else through wine when the file
// is a DOS/Windows executable and wine is on the PATH. Returns the exit status, or -1 when
// it could not be started (a line saying so is written to the console).
int RunProgram(std::string_view program_path, const std::vector<std::string>& params);

}  // namespace zarc
