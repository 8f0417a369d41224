// The DICT GUID list: FS2002/FS2004 parameter names with their value types and GUIDs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

inline constexpr std::string_view DictFilStr = "DictGUID";
inline constexpr std::string_view TxtExtStr = ".TXT";
inline constexpr size_t max_DICT_rec_count = 256;

struct DICT_rec {
  std::string uName;       // parameter name
  std::string uTypeS;      // one of the uType_array names
  std::string guidParamS;  // braced GUID text
};

struct DICT_data {
  uint16_t DICT_count = 0;
  std::vector<DICT_rec> DICT;  // entry i (1-based) is DICT[i - 1]; at most 256
  std::string text;            // the file the entries were read from; empty when built by hand
};

DICT_data& mdl_DICT();  // the list of the run

void Get_DICT_data(std::string_view path, DICT_data& data);
uint16_t Get_DICT_uName_index(const DICT_data& data, std::string_view name);  // 1-based, 0 none
uint16_t Get_DICT_guid_index(const DICT_data& data, std::string_view guid);
std::string Get_DICT_guidParamS(const DICT_data& data, std::string_view name);
std::string Get_DICT_uName(const DICT_data& data, std::string_view guid);
void Free_DICT_data(DICT_data& data);
void Reset_BGLParam();  // a new run: the list empty

}  // namespace zarc
