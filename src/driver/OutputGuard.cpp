#include "driver/OutputGuard.h"

#include <cctype>
#include <string>

#include "base/Systems.h"

namespace zarc {

void OutputGuard::Clear() {
  read_.clear();
  claimed_.clear();
}

OutputGuard::Entry OutputGuard::Describe(std::string_view path, Share share) {
  Entry e;
  e.path = std::string(path);
  e.share = share;
  e.exists = GetFileId(path, e.id);
  if (!e.exists) {
    // A new file is its directory (by identity, so that every spelling of the directory, a
    // link to it or its short name, is one directory) and its name without regard to case.
    const size_t slash = path.find_last_of("\\/");
    const bool bare = slash == std::string_view::npos;
    const std::string_view dir = bare ? std::string_view(".") : path.substr(0, slash + 1);
    const std::string_view name = bare ? path : path.substr(slash + 1);
    FileId dir_id;
    if (!GetFileId(dir, dir_id)) {
      // The directory itself is missing: only the same spelling names the same file.
      e.host = "?" + UpperCase(path);
    } else {
      e.host = std::to_string(dir_id.dev) + ":" + std::to_string(dir_id.ino) + ":";
      for (char c : name) e.host.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return e;
}

bool OutputGuard::Same(const Entry& a, const Entry& b) {
  if (a.exists || b.exists) return a.exists && b.exists && a.id == b.id;
  return a.host == b.host;
}

bool OutputGuard::MayShare(const Entry& a, const Entry& b) {
  return a.share != Share::kNone && a.share == b.share;
}

void OutputGuard::Protect(std::string_view path) {
  if (!path.empty()) read_.push_back(Describe(path, Share::kNone));
}

bool OutputGuard::Claim(const std::vector<Target>& targets,
                        const std::vector<std::string>& own_reads) {
  std::vector<Entry> mine;
  mine.reserve(targets.size());
  for (const Target& t : targets) {
    if (t.path.empty()) return false;
    mine.push_back(Describe(t.path, t.share));
  }
  std::vector<Entry> reads;
  reads.reserve(own_reads.size());
  for (const std::string& r : own_reads)
    if (!r.empty()) reads.push_back(Describe(r, Share::kNone));

  for (size_t i = 0; i < mine.size(); ++i) {
    const Entry& t = mine[i];
    for (const Entry& r : read_)
      if (Same(t, r)) return false;
    for (const Entry& r : reads)
      if (Same(t, r)) return false;
    for (const Entry& c : claimed_)
      if (Same(t, c) && !MayShare(t, c)) return false;
    for (size_t j = 0; j < i; ++j)
      if (Same(t, mine[j]) && !MayShare(t, mine[j])) return false;
  }
  for (Entry& e : mine) claimed_.push_back(std::move(e));
  return true;
}

}  // namespace zarc
