// The INI settings: reading, conversion, normalising, start-up and the shipped file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"
#include "config/TextData.h"

namespace zarc {
namespace {

using test::TempDir;

// Reads the text as an INI file with the program directory set to the temp dir.
class IniTest : public ::testing::Test {
 protected:
  // Both directories are process-wide, so TearDown has to undo them for the tests that follow.
  void SetUp() override {
    SetProgramDir(dir_.path());
    SetUserConfigDir("");  // never the settings of the user running the tests
  }
  void TearDown() override {
    SetProgramDir("");
    ResetUserConfigDir();
  }

  // Writes the text over the same ZARC.INI each time and parses it into a fresh record, so no
  // setting carries over from an earlier call. It does not go through Start_BGLINI.
  mdl_ini_rec Read(std::string_view text, bool normalise = true) {
    mdl_ini_rec rec;
    const std::string path = dir_.write_text("ZARC.INI", text);
    CloseAllFiles();  // the file was rewritten behind the program's back
    Read_mdl_ini(path, rec);
    if (normalise) Normalise_mdl_ini(rec);
    return rec;
  }

  TempDir dir_;
};

struct IniCase {
  const char* text;
  std::function<bool(const mdl_ini_rec&)> check;
};

// The table pins down what reading and normalising do to odd values. Names turn to upper case and
// end at a blank or after 38 characters, of 43 given. CAT becomes its absolute value, and
// -2147483648, whose absolute value does not fit, gives 2147483647. ACI_WARNING keeps 16 bits, so
// 70000 gives 4464.
TEST_F(IniTest, ValuesAsStored) {
  const std::string prog = dir_.path();
  const IniCase cases[] = {
      {"ZARCPATH=D:\\FS", [](auto& r) { return r.ZarcPath == "D:\\FS\\"; }},
      {"ZARCPATH=D:\\FS\\", [](auto& r) { return r.ZarcPath == "D:\\FS\\"; }},
      {"ZARCPATH=/opt/zarc/", [](auto& r) { return r.ZarcPath == "/OPT/ZARC/"; }},
      {"ZARCPATH=", [&](auto& r) { return r.ZarcPath == prog; }},
      {"ZARCPATH = D:\\FS", [&](auto& r) { return r.ZarcPath == prog; }},  // blanks around "="
      {"keyframe_name_1=left_gear", [](auto& r) { return r.keyframe_names[1] == "LEFT_GEAR"; }},
      {"KEYFRAME_NAME_3=front gear", [](auto& r) { return r.keyframe_names[3] == "FRONT"; }},
      {"KEYFRAME_NAME_20=" "abcdefghijabcdefghijabcdefghijabcdefghijXYZ",
       [](auto& r) { return r.keyframe_names[20] == "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGH"; }},
      {"SPECULAR_R=1.5", [](auto& r) { return r.specular_r == 1.0f; }},
      {"EMISSIVE_B=-0.5", [](auto& r) { return r.emissive_b == 0.0f; }},
      {"SPECULAR_A=0.25", [](auto& r) { return r.specular_a == 0.25f; }},
      {"POWER=-8", [](auto& r) { return r.power == 8.0f; }},
      {"POWER=1E300", [](auto& r) { return std::isfinite(r.power) && r.power > 1e38f; }},
      {"MDL_OFFSET_Z=-35", [](auto& r) { return r.mdl_offset_z == -20.0f; }},
      {"MDL_OFFSET_X=7.5", [](auto& r) { return r.mdl_offset_x == 7.5f; }},
      {"SIZE_RADIUS=0", [](auto& r) { return r.size_radius == 1; }},
      {"SIZE_RADIUS=300", [](auto& r) { return r.size_radius == 255; }},
      {"", [](auto& r) { return r.size_radius == 1; }},  // absent: 1 after normalising
      {"CAT=-5", [](auto& r) { return r.cat == 5; }},
      {"CAT=-2147483648", [](auto& r) { return r.cat == 2147483647; }},
      {"WIDTH=8 ; comment", [](auto& r) { return r.Width == 8; }},
      {"DECIMALS=$10", [](auto& r) { return r.Decimals == 16; }},
      {"ACI_WARNING=70000", [](auto& r) { return r.ACI_Warning == 70000 - 65536; }},
      {"ACI_TRANSPARENT=12A", [](auto& r) { return r.ACI_Transparent == 0; }},
      {"WIDTH=5\r\nWIDTH=9", [](auto& r) { return r.Width == 9; }},  // the last one counts
      {"[SCASM_OUTPUT]=7\r\nWIDTH", [](auto& r) { return r.Width == 0; }},  // titles, no "="
      {"UNKNOWN=3\r\n\tWIDTH=6", [](auto& r) { return r.Width == 6; }},  // tab before the key
      // Latitudes in metres north of the equator, band edges in units of 512 metres.
      {"LAT=N47:30:00", [](auto& r) { return r.lat == 5278701; }},
      {"FL_NORTH_BOUNDS=N44:00:00", [](auto& r) { return r.FL_north_bounds == 4889744; }},
      {"FL_SOUTH_BOUNDS=S44:00:00", [](auto& r) { return r.FL_south_bounds == -4889744; }},
      {"LATMIN=S10:00:00", [](auto& r) { return r.latmin == -2170; }},
      {"LATMAX=N43:00:00", [](auto& r) { return r.latmax == 9333; }},
      {"LATMAX=N90:00:00", [](auto& r) { return r.latmax == 19534; }},
      // Longitudes in 32-bit angle units, wrapped to the field.
      {"LON=E45:00:00", [](auto& r) { return r.lon == 536870912; }},
      {"LON=W45:00:00", [](auto& r) { return r.lon == -536870912; }},
      {"FL_EAST_BOUNDS=E180:00:00", [](auto& r) { return r.FL_east_bounds == INT32_MIN; }},
      {"FL_WEST_BOUNDS=E200:00:00", [](auto& r) { return r.FL_west_bounds == -1908874354; }},
      {"LON=nonsense", [](auto& r) { return r.lon == 0; }},
  };
  // One degree of latitude is 10001750 / 90 metres, so N43 is 4778613 metres, and divided by 512
  // gives the band edge 9333; S10 gives about -2170.5, cut towards zero to -2170. Longitudes map
  // 360 degrees to 2^32: E180 is 2^31 and wraps to INT32_MIN, and E200 is 2386092942, which less
  // 2^32 is -1908874354.
  for (const auto& c : cases) {
    const mdl_ini_rec rec = Read(c.text);
    EXPECT_TRUE(c.check(rec)) << "INI text: " << c.text;
  }
}

TEST_F(IniTest, ExtremeLatitudesGiveDefinedValues) {
  // Far beyond the poles the values wrap instead of overflowing their fields.
  const mdl_ini_rec rec = Read("LAT=N32767:59:59\r\nLATMIN=S32767:00:00\r\nLATMAX=N999999");
  // This makes about 3.64e9 metres, more than INT32_MAX, so the expected value goes through
  // int64_t and keeps the low 32 bits, coming out negative. Converting the double straight to
  // int32_t would be undefined.
  const int64_t metres = static_cast<int64_t>((32767 + 59 / 60.0 + 59 / 3600.0) * 10001750.0 / 90.0);
  EXPECT_EQ(rec.lat, static_cast<int32_t>(static_cast<uint32_t>(metres)));
}

TEST_F(IniTest, LatitudesMatchARealSceneryFile) {
  const std::string real = test::RealData("scenery/YYZ05.BGL");
  if (real.empty()) GTEST_SKIP() << "real data not available";
  const auto bytes = test::ReadFileBytes(real);
  // The last byte read is 0xA4, the high byte of s16(0xA3), so 0xA5 bytes are enough.
  ASSERT_GE(bytes.size(), 0xA5u);
  auto s32 = [&](size_t o) {
    // Little-endian. The top byte is widened to uint32_t first, as a value of 0x80 or more shifted
    // by 24 does not fit a signed int.
    return static_cast<int32_t>(bytes[o] | bytes[o + 1] << 8 | bytes[o + 2] << 16 |
                                uint32_t(bytes[o + 3]) << 24);
  };
  auto s16 = [&](size_t o) { return static_cast<int16_t>(bytes[o] | bytes[o + 1] << 8); };
  // Its source says: Header( 0 44.00 43.00 -80.00 -79.00 ), LatRange( 43.00 44.00 ).
  const mdl_ini_rec rec = Read(
      "FL_NORTH_BOUNDS=N44:00:00\r\nFL_SOUTH_BOUNDS=N43:00:00\r\n"
      "LATMIN=N43:00:00\r\nLATMAX=N44:00:00\r\n");
  EXPECT_EQ(rec.FL_north_bounds, s32(2));
  EXPECT_EQ(rec.FL_south_bounds, s32(6));
  // The band's edges follow this byte, so a different record here would make the next two
  // comparisons meaningless.
  ASSERT_EQ(bytes[0xA0], 0x15);  // the latitude band record
  EXPECT_EQ(rec.latmin, s16(0xA1));
  EXPECT_EQ(rec.latmax, s16(0xA3));
}

TEST_F(IniTest, StartUpNeedsTheFile) {
  CaptureConsole console;
  // The console is a local object, so it must be detached with SetConsole(nullptr) before the test
  // ends; the checks are all EXPECT, which let a failing test reach that line.
  SetConsole(&console);
  ResetRunState();
  Reset_BGLINI();
  EXPECT_FALSE(Start_BGLINI());
  EXPECT_EQ(console.Text(), dir_.path() + "ZARC.INI not found.\n");
  EXPECT_TRUE(zarc::Run().stop_run);
  EXPECT_EQ(zarc::Run().exit_status, 1);

  console.Clear();
  ResetRunState();
  dir_.write_text("ZARC.INI", "WIDTH=12\r\nZARCPATH=\r\n");
  CloseAllFiles();
  EXPECT_TRUE(Start_BGLINI());
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(zarc::Run().IniPath, dir_.path() + "ZARC.INI");
  EXPECT_EQ(mdl_ini().Width, 12);
  EXPECT_EQ(mdl_ini().ZarcPath, dir_.path());
  Reset_BGLINI();
  EXPECT_EQ(mdl_ini().Width, 0);
  SetConsole(nullptr);
}

// A run reads the settings afresh whenever the file's bytes changed; the same bytes give
// the same settings without reading the file again.
TEST_F(IniTest, EachRunSeesTheFileAsItIsNow) {
  // Goes through the start of a run with new file text. It returns a copy, so results kept from
  // earlier calls stay as they were when the next start resets mdl_ini().
  const auto start = [&](std::string_view text) {
    ResetRunState();
    Reset_BGLINI();
    dir_.write_text("ZARC.INI", text);
    CloseAllFiles();  // the file was rewritten behind the program's back
    EXPECT_TRUE(Start_BGLINI());
    return mdl_ini();
  };
  EXPECT_EQ(start("WIDTH=12\r\nKEYFRAME_NAME_2=gear\r\n").Width, 12);
  const mdl_ini_rec again = start("WIDTH=12\r\nKEYFRAME_NAME_2=gear\r\n");
  EXPECT_EQ(again.Width, 12);
  EXPECT_EQ(again.keyframe_names[2], "GEAR");
  EXPECT_EQ(again.ZarcPath, dir_.path());
  // The new text has no KEYFRAME_NAME_2, so GEAR from the earlier text must be gone.
  const mdl_ini_rec changed = start("WIDTH=13\r\n");
  EXPECT_EQ(changed.Width, 13);
  EXPECT_EQ(changed.keyframe_names[2], "");
  // Settings already set before the start are kept under those of the file.
  ResetRunState();
  Reset_BGLINI();
  // The file still holds WIDTH=13 and says nothing about DECIMALS, so the 7 survives the start
  // while the width comes from the file.
  mdl_ini().Decimals = 7;
  EXPECT_TRUE(Start_BGLINI());
  EXPECT_EQ(mdl_ini().Decimals, 7);
  EXPECT_EQ(mdl_ini().Width, 13);
  // The same bytes again, now after a reset: the 7 must not have been remembered with the file's
  // settings.
  EXPECT_EQ(start("WIDTH=13\r\n").Decimals, 0);
  Reset_BGLINI();
}

TEST(ShippedIni, EveryKeyWithItsDefault) {
  const std::string path = test::SourceFile("data/ZARC.INI");
  DataType lines;
  size_t count = 0;
  GetTextData(lines, count, path);
  ASSERT_GT(count, 0u);
  UncondTextData(lines, count);
  std::set<std::string> keys, titles;
  LineDataType fields;
  for (const auto& line : lines) {
    GetLineData(line, fields);
    const size_t eq = fields[0].find('=');
    if (eq != std::string::npos) keys.insert(fields[0].substr(0, eq));
    else if (!fields[0].empty()) titles.insert(fields[0]);
  }
  // Checks one way only: each name in ini_str_array must be in the file, while extra keys in the
  // file pass unnoticed.
  for (std::string_view entry : ini_str_array) {
    if (entry.front() == '[') EXPECT_TRUE(titles.count(std::string(entry))) << entry;
    else EXPECT_TRUE(keys.count(std::string(entry))) << entry;
  }

  SetProgramDir("/opt/zarc/");
  mdl_ini_rec rec;
  Read_mdl_ini(path, rec);
  Normalise_mdl_ini(rec);
  // Put back before the checks, because an ASSERT in the loop below can leave the test early.
  SetProgramDir("");
  EXPECT_EQ(rec.ZarcPath, "/opt/zarc/");  // empty: the program's own directory
  EXPECT_EQ(rec.Width, 10);
  EXPECT_EQ(rec.Decimals, 4);
  EXPECT_GE(rec.size_radius, 1);
  EXPECT_GT(rec.FL_north_bounds, rec.FL_south_bounds);
  EXPECT_GT(rec.latmax, rec.latmin);
  EXPECT_GT(rec.FL_east_bounds, rec.FL_west_bounds);
  // Band edges are in units of 512 metres and lat is in metres, so the edges are scaled before
  // comparing: LAT has to lie within the band.
  EXPECT_LE(rec.latmin * 512, rec.lat);
  EXPECT_GE(rec.latmax * 512, rec.lat);

  // Every keyframe name is one the DICT GUID list knows.
  DICT_data dict;
  Get_DICT_data(test::SourceFile("data/DictGUID.TXT"), dict);
  // Slots count from 1 up to and including the maximum; slot 0 is left out. A lookup result of 0
  // counts as not found, so a name changed in one data file has to change in the other.
  for (size_t i = 1; i <= max_keyframe_name_count; ++i) {
    ASSERT_FALSE(rec.keyframe_names[i].empty()) << i;
    EXPECT_NE(Get_DICT_uName_index(dict, rec.keyframe_names[i]), 0) << rec.keyframe_names[i];
  }
}

}  // namespace
}  // namespace zarc
