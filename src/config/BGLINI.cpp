#include "config/BGLINI.h"

#include <cmath>
#include <limits>

#include "base/BGLCode.h"
#include "base/Systems.h"
#include "config/TextData.h"

namespace zarc {

const std::array<std::string_view, max_ini_count> ini_str_array = {
    "[START_UP]",        "ZARCPATH",          "[FILE_HEADER]",     "FL_NORTH_BOUNDS",
    "FL_SOUTH_BOUNDS",   "FL_EAST_BOUNDS",    "FL_WEST_BOUNDS",    "[FE_LARGE_HEADER]",
    "LATMIN",            "LATMAX",            "[FE_LATBAND_REL]",  "LAT",
    "LON",               "[MDLH_SECTION]",    "SIZE_RADIUS",       "[BGL_MATERIAL_LIST]",
    "SPECULAR_R",        "SPECULAR_G",        "SPECULAR_B",        "SPECULAR_A",
    "EMISSIVE_R",        "EMISSIVE_G",        "EMISSIVE_B",        "EMISSIVE_A",
    "POWER",             "[BGL_TEXTURE_LIST]", "CAT",              "[MODEL_OFFSET]",
    "MDL_OFFSET_X",      "MDL_OFFSET_Y",      "MDL_OFFSET_Z",      "[ACI_COLOR]",
    "ACI_TRANSPARENT",   "ACI_WARNING",       "[SCASM_OUTPUT]",    "WIDTH",
    "DECIMALS",          "[KEYFRAME_NAME_LIST]", "KEYFRAME_NAME_1", "KEYFRAME_NAME_2",
    "KEYFRAME_NAME_3",   "KEYFRAME_NAME_4",   "KEYFRAME_NAME_5",   "KEYFRAME_NAME_6",
    "KEYFRAME_NAME_7",   "KEYFRAME_NAME_8",   "KEYFRAME_NAME_9",   "KEYFRAME_NAME_10",
    "KEYFRAME_NAME_11",  "KEYFRAME_NAME_12",  "KEYFRAME_NAME_13",  "KEYFRAME_NAME_14",
    "KEYFRAME_NAME_15",  "KEYFRAME_NAME_16",  "KEYFRAME_NAME_17",  "KEYFRAME_NAME_18",
    "KEYFRAME_NAME_19",  "KEYFRAME_NAME_20"};

mdl_ini_rec& mdl_ini() {
  static mdl_ini_rec rec;
  return rec;
}

void Reset_BGLINI() { mdl_ini() = {}; }

namespace {

constexpr size_t kKeyframeEntry = 38;      // "KEYFRAME_NAME_1", 0-based
constexpr size_t kKeyframeNameMax = 38;    // characters of one keyframe name

// A real truncated towards zero into a signed 32-bit field; values beyond the field wrap
// (two's complement), so every text gives a defined value.
int32_t WrapInt32(Real x) {
  if (!std::isfinite(x)) return 0;
  const Real t = std::trunc(x);
  const Real m = std::fmod(t, 4294967296.0);  // exact for whole numbers
  const Real u = m < 0 ? m + 4294967296.0 : m;
  return static_cast<int32_t>(static_cast<uint32_t>(u));
}

// Latitude text into metres north of the equator, as the scenery headers store it.
int32_t LatitudeMetres(std::string_view text) {
  return WrapInt32(bgl_StrDeg(text) * 10001750.0 / 90.0);
}

uint16_t Low16(int32_t n) { return static_cast<uint16_t>(static_cast<uint32_t>(n) & 0xFFFFu); }

// The latitude band counts in units of 512 metres: the truncated metres divided by 512.
int16_t BandUnits(std::string_view text) {
  return static_cast<int16_t>(Low16(LatitudeMetres(text) / 512));
}

// Longitude text into 32-bit angle units.
int32_t Longitude(std::string_view text) { return bgl_AngUnits(bgl_StrDeg(text), deg_32bit); }

// A real into single precision, kept inside the range a float can hold.
float ToSingle(Real x) {
  if (std::isnan(x)) return 0.0f;
  constexpr Real kMax = std::numeric_limits<float>::max();
  if (x > kMax) return std::numeric_limits<float>::max();
  if (x < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(x);
}

int32_t Abs32(int32_t n) {
  if (n == std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::max();
  return n < 0 ? -n : n;
}

// A real text into single precision.
float Single(std::string_view text) { return ToSingle(StrReal(text)); }

float ConfineSingle(float x, Real lo, Real hi) { return static_cast<float>(Confine(x, lo, hi)); }

using Store = void (*)(mdl_ini_rec&, const std::string&);
struct Setter {
  std::string_view key;
  Store store;
};

// What each key stores (the keyframe names are told apart by their number).
const Setter kSetters[] = {
    {"ZARCPATH", [](mdl_ini_rec& r, const std::string& v) { r.ZarcPath = CutStr(v, 255); }},
    {"FL_NORTH_BOUNDS", [](mdl_ini_rec& r, const std::string& v) { r.FL_north_bounds = LatitudeMetres(v); }},
    {"FL_SOUTH_BOUNDS", [](mdl_ini_rec& r, const std::string& v) { r.FL_south_bounds = LatitudeMetres(v); }},
    {"FL_EAST_BOUNDS", [](mdl_ini_rec& r, const std::string& v) { r.FL_east_bounds = Longitude(v); }},
    {"FL_WEST_BOUNDS", [](mdl_ini_rec& r, const std::string& v) { r.FL_west_bounds = Longitude(v); }},
    {"LATMIN", [](mdl_ini_rec& r, const std::string& v) { r.latmin = BandUnits(v); }},
    {"LATMAX", [](mdl_ini_rec& r, const std::string& v) { r.latmax = BandUnits(v); }},
    {"LAT", [](mdl_ini_rec& r, const std::string& v) { r.lat = LatitudeMetres(v); }},
    {"LON", [](mdl_ini_rec& r, const std::string& v) { r.lon = Longitude(v); }},
    {"SIZE_RADIUS", [](mdl_ini_rec& r, const std::string& v) { r.size_radius = StrInt(v); }},
    {"SPECULAR_R", [](mdl_ini_rec& r, const std::string& v) { r.specular_r = Single(v); }},
    {"SPECULAR_G", [](mdl_ini_rec& r, const std::string& v) { r.specular_g = Single(v); }},
    {"SPECULAR_B", [](mdl_ini_rec& r, const std::string& v) { r.specular_b = Single(v); }},
    {"SPECULAR_A", [](mdl_ini_rec& r, const std::string& v) { r.specular_a = Single(v); }},
    {"EMISSIVE_R", [](mdl_ini_rec& r, const std::string& v) { r.emissive_r = Single(v); }},
    {"EMISSIVE_G", [](mdl_ini_rec& r, const std::string& v) { r.emissive_g = Single(v); }},
    {"EMISSIVE_B", [](mdl_ini_rec& r, const std::string& v) { r.emissive_b = Single(v); }},
    {"EMISSIVE_A", [](mdl_ini_rec& r, const std::string& v) { r.emissive_a = Single(v); }},
    {"POWER", [](mdl_ini_rec& r, const std::string& v) { r.power = Single(v); }},
    {"CAT", [](mdl_ini_rec& r, const std::string& v) { r.cat = StrInt(v); }},
    {"MDL_OFFSET_X", [](mdl_ini_rec& r, const std::string& v) { r.mdl_offset_x = Single(v); }},
    {"MDL_OFFSET_Y", [](mdl_ini_rec& r, const std::string& v) { r.mdl_offset_y = Single(v); }},
    {"MDL_OFFSET_Z", [](mdl_ini_rec& r, const std::string& v) { r.mdl_offset_z = Single(v); }},
    {"ACI_TRANSPARENT", [](mdl_ini_rec& r, const std::string& v) { r.ACI_Transparent = Low16(StrInt(v)); }},
    {"ACI_WARNING", [](mdl_ini_rec& r, const std::string& v) { r.ACI_Warning = Low16(StrInt(v)); }},
    {"WIDTH", [](mdl_ini_rec& r, const std::string& v) { r.Width = Low16(StrInt(v)); }},
    {"DECIMALS", [](mdl_ini_rec& r, const std::string& v) { r.Decimals = Low16(StrInt(v)); }},
};

// Stores the value of the key table's entry (0-based) into its field.
void StoreValue(mdl_ini_rec& rec, size_t entry, const std::string& value) {
  const std::string_view key = ini_str_array[entry];
  if (entry >= kKeyframeEntry && entry < kKeyframeEntry + max_keyframe_name_count) {
    rec.keyframe_names[entry - kKeyframeEntry + 1] = CutStr(value, kKeyframeNameMax);
    return;
  }
  for (const Setter& s : kSetters)
    if (s.key == key) return s.store(rec, value);
}

}  // namespace

namespace {

void ReadIniText(std::string_view text, mdl_ini_rec& rec) {
  ForEachDataLineOf(text, [&](std::string_view line) {
    // Only the first field counts: "KEY=VALUE" without blanks; the rest is a comment.
    const std::string field = UpperCase(FirstField(line));
    const size_t eq = field.find('=');
    if (eq == std::string::npos) return;
    const std::string_view key = std::string_view(field).substr(0, eq);
    const std::string value = field.substr(eq + 1);
    for (size_t e = 0; e < ini_str_array.size(); ++e) {
      if (ini_str_array[e] != key) continue;
      if (!key.empty() && key.front() != '[') StoreValue(rec, e, value);  // titles: no effect
      break;
    }
  });
}

// The settings last read from a file whole into fresh settings: a run that finds the same
// bytes in the same program directory takes them without reading the file line by line.
struct ReadSettings {
  bool valid = false;
  std::string text, program_dir;
  mdl_ini_rec rec;
};
ReadSettings& LastRead() {
  static ReadSettings last;
  return last;
}

}  // namespace

void Read_mdl_ini(std::string_view path, mdl_ini_rec& rec) {
  std::string text;
  if (ReadWholeFile(path, text)) ReadIniText(text, rec);
}

void Normalise_mdl_ini(mdl_ini_rec& rec) {
  if (rec.ZarcPath.empty()) rec.ZarcPath = ProgDirStr();
  // The directory must end with a separator; a host "/" serves as well as a "\".
  if (rec.ZarcPath.empty() || (rec.ZarcPath.back() != '\\' && rec.ZarcPath.back() != '/'))
    rec.ZarcPath += '\\';
  rec.size_radius = Limit(rec.size_radius, 255);
  for (float* f : {&rec.specular_r, &rec.specular_g, &rec.specular_b, &rec.specular_a,
                   &rec.emissive_r, &rec.emissive_g, &rec.emissive_b, &rec.emissive_a})
    *f = ConfineSingle(*f, 0, 1);
  rec.power = std::fabs(rec.power);
  rec.cat = Abs32(rec.cat);
  for (float* f : {&rec.mdl_offset_x, &rec.mdl_offset_y, &rec.mdl_offset_z})
    *f = ConfineSingle(*f, -20, 20);
}

bool Start_BGLINI() {
  RunState& run = Run();
  // The user's own settings come first, so that an installed program can be set up without
  // writing beside it; then those beside the program.
  const std::string name = std::string(IniFilStr) + std::string(IniExtStr);
  const std::string user = UserConfigDir();
  run.IniPath = !user.empty() && FExist(user + name) ? user + name : ProgramDir() + name;
  if (!CheckPath(run.IniPath)) return false;
  std::string text;
  if (!ReadWholeFile(run.IniPath, text)) text.clear();
  ReadSettings& last = LastRead();
  mdl_ini_rec& rec = mdl_ini();
  const bool fresh = rec == mdl_ini_rec{};
  if (fresh && last.valid && SameBytes(last.text, text) && last.program_dir == ProgDirStr()) {
    rec = last.rec;
    return true;
  }
  ReadIniText(text, rec);
  Normalise_mdl_ini(rec);
  if (fresh) last = {true, std::move(text), ProgDirStr(), rec};
  return true;
}

}  // namespace zarc
