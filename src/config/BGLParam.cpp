#include "config/BGLParam.h"

#include <algorithm>

#include "base/Systems.h"
#include "config/TextData.h"

namespace zarc {

DICT_data& mdl_DICT() {
  static DICT_data data;
  return data;
}

void Reset_BGLParam() { Free_DICT_data(mdl_DICT()); }

void Get_DICT_data(std::string_view path, DICT_data& data) {
  Free_DICT_data(data);
  // One entry per line, empty lines included; the list holds 256 entries and the lines after
  // the 256th are not taken.
  data.DICT.reserve(max_DICT_rec_count);
  LineDataType fields;
  ForEachDataLine(path, [&](std::string_view line) {
    if (data.DICT.size() >= max_DICT_rec_count) return;
    GetLineData(line, fields);
    data.DICT.push_back(DICT_rec{fields[0], fields[1], fields[2]});
  });
  data.DICT_count = static_cast<uint16_t>(data.DICT.size());
}

namespace {

// Index (1-based) of the first entry whose field, upper-cased, equals the first 100
// characters of text upper-cased; 0 when none does.
template <typename Field>
uint16_t FindEntry(const DICT_data& data, std::string_view text, Field field) {
  const std::string key = UpperCase(text.substr(0, MaxDigitLen));
  const size_t n = std::min<size_t>(data.DICT_count, data.DICT.size());
  for (size_t i = 0; i < n; ++i)
    if (UpperCase(data.DICT[i].*field) == key) return static_cast<uint16_t>(i + 1);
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
  data.DICT.clear();
  data.DICT.shrink_to_fit();
  data.DICT_count = 0;
}

}  // namespace zarc
