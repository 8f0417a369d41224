// A private work file of one output step: created empty beside the output it is made for,
// with a name no other file or run shares, and removed when the step is done with it.
#pragma once
#include <string>
#include <string_view>

namespace zarc {

class WorkFile {
 public:
  // An empty work file in the directory of beside.
  explicit WorkFile(std::string_view beside);
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  const std::string& path() const { return path_; }
  // The finished work file becomes target; the work file itself is gone afterwards.
  void Replace(std::string_view target);

 private:
  std::string path_;
};

}  // namespace zarc
