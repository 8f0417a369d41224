/*
 * Keeps one process-wide list of library headers and derives GUID texts, table rows and new GUIDs
 * from it. Get_Library_list fills the list; the other routines address entries by a 1-based number
 * and check it through Entry. Put_Library_list prints the table, and freeing or resetting the list
 * makes all entry numbers void.
 */
#include "sca/BGLLib.h"

#include <algorithm>
#include <cstring>

#include "base/BGLCode.h"
#include "base/Systems.h"
#include "sca/BGLSca.h"

namespace zarc {

namespace {

const Library_Entry* Entry(uint16_t index) {
  const auto& list = bgl_Library();
  // Index 0 and anything past the end give null. The pointer goes into the vector, so it holds
  // only until an entry is added or the list is freed.
  return index >= 1 && index <= list.size() ? &list[index - 1] : nullptr;
}

// s followed by blanks up to n characters; a text already that wide is kept as it is.
std::string FillBlank(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

// The entry whose part kind compares best by `better` over the eight-digit texts; among
// equal texts the first.
template <typename Better>
uint16_t Library_best_index(uint16_t kind, Better better) {
  const auto count = Library_index();
  if (count == 0) return 0;
  uint16_t best = 1;
  std::string best_text = Library_idS(1, kind);
  for (uint16_t i = 2; i <= count; ++i) {
    std::string text = Library_idS(i, kind);
    // For a kind outside 1 to 4 all texts are empty, so nothing beats entry 1 and the result is 1.
    if (better(text, best_text)) {
      best = i;
      best_text = std::move(text);
    }
  }
  return best;
}

}  // namespace

std::vector<Library_Entry>& bgl_Library() {
  static std::vector<Library_Entry> list;
  return list;
}

uint16_t Library_index() { return static_cast<uint16_t>(bgl_Library().size()); }

bool Get_Library_list(std::string_view path, const FE_LIBRARY_HEADER& header, int32_t position) {
  auto& list = bgl_Library();
  // The cap keeps Library_index from wrapping: a 65536th entry would turn its 16-bit count into 0.
  if (list.size() >= max_Library_count) return false;
  list.push_back({std::string(path.substr(0, 255)), header, position});
  return true;
}

std::string Library_idS(uint16_t index, uint16_t kind) {
  const Library_Entry* e = Entry(index);
  if (e == nullptr) return {};
  const GUID128& g = e->FLH.guid;
  const int32_t* part = kind == 1 ? &g.id1 : kind == 2 ? &g.id2 : kind == 3 ? &g.id3
                        : kind == 4 ? &g.id4 : nullptr;
  return part == nullptr ? std::string() : FillZStr(Hex32(part), 8);
}

uint16_t Library_min_index(uint16_t kind) {
  return Library_best_index(kind, [](const std::string& a, const std::string& b) { return a < b; });
}

uint16_t Library_max_index(uint16_t kind) {
  return Library_best_index(kind, [](const std::string& a, const std::string& b) { return a > b; });
}

void New_Library_guid(uint16_t index) {
  if (Entry(index) == nullptr) return;
  Library_Entry& e = bgl_Library()[index - 1];
  // The filling guarantees the 16 bytes that the four copies below read. A title text of HANGAR
  // gives id1 the bytes HANG, id2 AR and two blanks, id3 and id4 blanks.
  const std::string title =
      FillBlank(CharStr(e.FLH.library_title.data(), e.FLH.library_title.size()), 16);
  int32_t* parts[] = {&e.FLH.guid.id1, &e.FLH.guid.id2, &e.FLH.guid.id3, &e.FLH.guid.id4};
  for (size_t k = 0; k < 4; ++k) std::memcpy(parts[k], title.data() + 4 * k, 4);
}

std::string Library_str(uint16_t index) {
  const Library_Entry* e = Entry(index);
  if (e == nullptr) return {};
  const FE_LIBRARY_HEADER& h = e->FLH;
  std::string row;
  // The four parts take 4 * (8 + 2) = 40 characters; the numbers bring the row to 82 and the title
  // to 130, the length of the rule in Put_Library_list.
  for (uint16_t kind = 1; kind <= 4; ++kind) row += Library_idS(index, kind) + Space(2);
  row += FillBlank(IntStr(h.power), 8) + Space(2);
  row += FillBlank(IntStr(h.object_size), 8) + Space(2);
  row += FillBlank(IntStr(h.object_scale), 10) + Space(2);
  row += FillBlank(IntStr(h.object_type), 8) + Space(2);
  row += FillBlank(CharStr(h.library_title.data(), h.library_title.size()), 48);
  return row;
}

void Put_Library_list(TextFile& F) {
  const uint16_t count = Library_index();
  if (count == 0) return;
  FILE_HEADER fh;
  // The minimum and maximum come from the header of the file at MdlPath, not from the listed
  // entries.
  Get_FILE_HEADER(Run().MdlPath, fh);
  F.WriteLn();
  F.WriteLn();
  F.WriteLn(";library_min = " + Hex64(fh.FL_library_min.data()));
  F.WriteLn(";library_max = " + Hex64(fh.FL_library_max.data()));
  std::string columns = ";";
  for (std::string_view c : {"id1", "id2", "id3", "id4", "PWR"}) columns += std::string(c) + Space(7);
  F.WriteLn(columns + "SIZE" + Space(6) + "SCALE" + Space(7) + "TYPE" + Space(6) + "NAME" +
            Space(44));
  F.WriteLn(";" + std::string(130, '-'));
  // The titles come from the file: a control character would end the comment line.
  for (uint16_t i = 1; i <= count; ++i) F.WriteLn(";" + SCA_Comment(Library_str(i)));
}

void Free_Library_list() {
  auto& list = bgl_Library();
  // clear alone leaves the capacity allocated; shrink_to_fit asks for its release.
  list.clear();
  list.shrink_to_fit();
}

void Reset_BGLLib() { Free_Library_list(); }

}  // namespace zarc
