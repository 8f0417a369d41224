// Keeps a run from writing over its own input or over another file the run needs.
//
// Every file a command would write, create or copy onto is a target. Before a command is
// enabled its targets are checked against the files the run reads (the input, the INI, the
// DICT GUID list, a template, the command's own sources) and against the targets of the
// commands already enabled; any clash refuses the whole command. Files are compared by
// identity when both exist (so two spellings of one file, a link or an 8.3 alias are the same
// file) and otherwise by the identity of their directory and their name without regard to
// case (two outputs onto one new name).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"

namespace zarc {

class OutputGuard {
 public:
  // Targets that several commands may share, being one file written for all of them: the
  // scan's opcode log (each scan writes it anew) and the DICT side file.
  enum class Share { kNone, kLog, kSideFile };
  struct Target {
    std::string path;
    Share share = Share::kNone;
  };

  void Clear();
  void Protect(std::string_view path);  // a file the run reads
  // Claims the targets of one command. False, claiming nothing, when a target is a protected
  // file or one of own_reads, or clashes with another target
  // (of this command or of one claimed before) that it may not share.
  bool Claim(const std::vector<Target>& targets, const std::vector<std::string>& own_reads = {});

 private:
  struct Entry {
    std::string path;
    Share share = Share::kNone;
    bool exists = false;
    FileId id;
    std::string host;  // of a file that does not exist: its directory's identity and its name
  };
  static Entry Describe(std::string_view path, Share share);
  static bool Same(const Entry& a, const Entry& b);
  static bool MayShare(const Entry& a, const Entry& b);

  std::vector<Entry> read_;
  std::vector<Entry> claimed_;
};

}  // namespace zarc
