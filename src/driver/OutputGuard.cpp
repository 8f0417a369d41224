#include "driver/OutputGuard.h"

#include <cctype>
#include <filesystem>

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
    const std::string host = HostPath(path);
    if (host.empty()) {
      // The directory itself is missing: only the same spelling names the same file.
      e.host = "?" + UpperCase(path);
    } else {
      std::error_code ec;
      std::filesystem::path p = std::filesystem::weakly_canonical(host, ec);
      if (ec) p = std::filesystem::absolute(host, ec).lexically_normal();
      // Existing components are matched without regard to case, so names that differ only
      // in case end up as one file.
      std::string s = p.string();
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      e.host = std::move(s);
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
