#include "sca/BGLLib.h"

namespace zarc {

std::vector<Library_Entry>& bgl_Library() {
  static std::vector<Library_Entry> list;
  return list;
}

bool Get_Library_list(std::string_view path, const FE_LIBRARY_HEADER& header, int32_t position) {
  auto& list = bgl_Library();
  if (list.size() >= max_Library_count) return false;
  list.push_back({std::string(path.substr(0, 255)), header, position});
  return true;
}

void Put_Library_list(TextFile&) {}

void Free_Library_list() { bgl_Library().clear(); }

void Reset_BGLLib() { Free_Library_list(); }

}  // namespace zarc
