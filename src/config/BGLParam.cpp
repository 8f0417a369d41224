#include "config/BGLParam.h"

#include <algorithm>

#include "base/OS.h"
#include "base/Systems.h"
#include "config/TextData.h"

namespace zarc {

DICT_data& mdl_DICT() {
  static DICT_data data;
  return data;
}

void Reset_BGLParam() { Free_DICT_data(mdl_DICT()); }

namespace {

// The entries of the list last released, with the text they were read from: reading the same
// text again takes them back instead of building every entry anew.
struct Released {
  std::string text;
  std::vector<DICT_rec> DICT;
};
Released& LastReleased() {
  static Released last;
  return last;
}

}  // namespace

void Get_DICT_data(std::string_view path, DICT_data& data) {
  Free_DICT_data(data);
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  Released& last = LastReleased();
  if (!last.DICT.empty() && SameBytes(last.text, text)) {
    data.DICT = std::move(last.DICT);
    last.DICT.clear();
    data.DICT_count = static_cast<uint16_t>(data.DICT.size());
    data.text = std::move(text);
    return;
  }
  // One entry per line, empty lines included; the list holds 256 entries and the lines after
  // the 256th are not taken.
  data.DICT.reserve(max_DICT_rec_count);
  LineDataType fields;
  ForEachDataLineOf(text, [&](std::string_view line) {
    if (data.DICT.size() >= max_DICT_rec_count) return;
    GetLineData(line, fields);
    data.DICT.push_back(DICT_rec{fields[0], fields[1], fields[2]});
  });
  data.DICT_count = static_cast<uint16_t>(data.DICT.size());
  data.text = std::move(text);
}

namespace {

// Index (1-based) of the first entry whose field, upper-cased, equals the first 100
// characters of text upper-cased; 0 when none does.
template <typename Field>
uint16_t FindEntry(const DICT_data& data, std::string_view text, Field field) {
  const std::string_view key = text.substr(0, MaxDigitLen);
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  const auto same = [&](const std::string& name) {
    return name.size() == key.size() &&
           std::equal(name.begin(), name.end(), key.begin(),
                      [&](char a, char b) { return upper(a) == upper(b); });
  };
  const size_t n = std::min<size_t>(data.DICT_count, data.DICT.size());
  for (size_t i = 0; i < n; ++i)
    if (same(data.DICT[i].*field)) return static_cast<uint16_t>(i + 1);
  return 0;
}

}  // namespace

uint16_t Get_DICT_uName_index(const DICT_data& data, std::string_view name) {
  return FindEntry(data, name, &DICT_rec::uName);
}

uint16_t Get_DICT_guid_index(const DICT_data& data, std::string_view guid) {
  return FindEntry(data, guid, &DICT_rec::guidParamS);
}

std::string Get_DICT_guidParamS(const DICT_data& data, std::string_view name) {
  const uint16_t i = Get_DICT_uName_index(data, name);
  return i ? data.DICT[i - 1].guidParamS : std::string();
}

std::string Get_DICT_uName(const DICT_data& data, std::string_view guid) {
  const uint16_t i = Get_DICT_guid_index(data, guid);
  return i ? data.DICT[i - 1].uName : std::string();
}

void Free_DICT_data(DICT_data& data) {
  if (!data.text.empty() && !data.DICT.empty()) {
    Released& last = LastReleased();
    last.text = std::move(data.text);
    last.DICT = std::move(data.DICT);
  }
  data.text.clear();
  data.DICT = {};
  data.DICT_count = 0;
}

}  // namespace zarc
