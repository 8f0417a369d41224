// Rewriting a DICT for another simulator: keyframe names for the generic animation entries of
// older models (with and without the operator k), dropped and moved entries, and the flap and
// cowl-flap renaming for Combat Flight Simulator 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS80.h"
#include "builder/Builder.h"
#include "builder/Riff.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"

namespace zarc {
namespace {

using test::Bytes;
using test::dict_entry;
using test::dict_remark;
using test::TempDir;

// Each test builds DICT entries in memory, writes them to a temporary file, reads them back with
// Get_MDL_DICT_REC and hands the record to Fix_MDL_DICT_REC or Chk_MDL_DICT_REC. The outcome is
// judged by the entry bytes, by the names that the GUIDs stand for in the global mdl_DICT() list,
// by the console text and by the pauses asked for. The list, the run options, the settings, the
// console and the pause hook are global state, so the fixture sets them up and resets them around
// each test.
constexpr std::string_view kGeneric1 = "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}";
constexpr std::string_view kGeneric2 = "{CFCBF645-206F-456C-A86C-0C0FAEC544C9}";
// GuidOf numbers its 22 GUIDs from 00000001 to 00000016, so this value cannot be found in the
// list.
constexpr std::string_view kUnknown = "{DEADBEEF-0000-0000-0000-000000000000}";

// The DICT GUID list of the tests: name i has the GUID {000000ii-0000-0000-0000-000000000000}.
const char* const kNames[] = {
    "light_beacon",      "lever_stick_l_r",   "lever_stick_fore_aft", "lever_pedals_l_r",
    "l_spoiler",         "trimtab_elevator",  "Door_Cargo",           "lever_throttle0",
    "lever_throttle1",   "lever_prop_pitch2", "lever_flap",           "lever_parking_brake",
    "userdefined0",      "l_pct_lead_edge_flap", "r_pct_trail_edge_flap", "cowl_flaps",
    "lever_cowl_flaps1", "l_flap_key",        "cowling",              "thrust_reverser0",
    "battery_switch",    "lever_landing_gear",
};
// Counting starts at 1, so no name gets a GUID of zeros: lever_flap at index 10 has
// {0000000B-0000-0000-0000-000000000000}. The text takes 38 characters and a terminator, which
// fits the buffer of 40.
std::string GuidOf(size_t i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08zX-0000-0000-0000-000000000000}", i + 1);
  return buf;
}
// A name outside kNames gives an empty string and no failure here, so a name used by a test must
// first be added to the list.
std::string Guid(std::string_view name) {
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (name == kNames[i]) return GuidOf(i);
  return "";
}

// One remark entry holds 24 characters, so longer text is spread over several entries. "GENERAL
// ENG THROTTLE LEVER POSITION:2" has 37 characters and becomes two, "GENERAL ENG THROTTLE LEV" and
// "ER POSITION:2". Empty text gives no entry.
std::vector<dict_entry> Remarks(std::string_view text) {
  std::vector<dict_entry> v;
  for (size_t i = 0; i < text.size(); i += 24) v.push_back(dict_remark(text.substr(i, 24)));
  return v;
}

class DictFix : public ::testing::Test {
 protected:
  // The names are appended to the list, so the resets must run before the loop.
  void SetUp() override {
    Reset_OS();
    ResetRunState();
    Reset_BGLINI();
    Reset_BGLParam();
    for (size_t i = 0; i < std::size(kNames); ++i)
      mdl_DICT().DICT.push_back({kNames[i], "FLOAT32", GuidOf(i)});
    // The count is a field of its own and does not follow the vector, so it is set once the names
    // are in.
    mdl_DICT().DICT_count = uint16_t(mdl_DICT().DICT.size());
    SetConsole(&console);
    // The hook records the milliseconds asked for. It captures this fixture and must not outlive
    // it.
    SetPauseHook([this](unsigned ms) { pauses.push_back(ms); });
  }
  // The hook and the console are detached first because both refer to members that are destroyed
  // with the fixture.
  void TearDown() override {
    SetPauseHook(nullptr);
    SetConsole(nullptr);
    Reset_OS();
    Reset_BGLParam();
    Reset_BGLINI();
    ResetRunState();
  }
  // The running number gives each record its own file, so one test can read many DICTs in a loop.
  MDL_DICT_REC Read(const std::vector<dict_entry>& entries) {
    Bytes b;
    test::dict_section(b, entries);
    MDL_DICT_REC rec;
    Get_MDL_DICT_REC(dir.write("D" + std::to_string(++files) + ".BIN", b), rec, 0);
    return rec;
  }
  // The entry bytes of a DICT as the builder would write it.
  static std::vector<uint8_t> Bytes28(const std::vector<dict_entry>& entries) {
    Bytes b;
    for (const auto& e : entries) test::dict_entry_bytes(b, e);
    return b.data();
  }
  // The number of entries comes from DICT_length and the entry vector together, so tests that care
  // about the vector itself check its size separately.
  static std::vector<uint8_t> Bytes28(const MDL_DICT_REC& rec) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < DICT_entry_count(rec.DICT_length, rec.entry); ++i) {
      const auto b = ToBytes(rec.entry[i]);
      v.insert(v.end(), b.begin(), b.end());
    }
    return v;
  }
  // Goes the opposite way to Guid: from the GUID bytes of an entry to its text and then to the
  // name in the global list.
  static std::string Name(const DICT_SECTION& e) {
    return Get_DICT_uName(mdl_DICT(), guidParam_str(e.guidParam.data()));
  }
  TempDir dir;
  int files = 0;
  CaptureConsole console;
  std::vector<unsigned> pauses;
};

TEST_F(DictFix, KnownEntriesStayUnchanged) {
  const std::vector<dict_entry> entries = {{1, 0x98, 4, Guid("light_beacon")},
                                           {4, 0x9A, 2, Guid("lever_flap")},
                                           {1, 0x9C, 4, Guid("Door_Cargo")}};
  MDL_DICT_REC rec = Read(entries);
  Fix_MDL_DICT_REC(rec);
  EXPECT_EQ(rec.DICT_length, 84);
  EXPECT_EQ(Bytes28(rec), Bytes28(entries));
  EXPECT_EQ(console.Text(), "");
  // The pause of 1000 ms comes once even when no entry had to be changed and nothing was printed.
  EXPECT_EQ(pauses, std::vector<unsigned>{1000});
}

// Of five entries two survive, so the length falls from 140 to 2 * 28 = 56, and lever_flap moves
// from index 3 to index 1.
TEST_F(DictFix, UnknownEntriesAndRemarksAreDroppedTheRestMoveUp) {
  const std::vector<dict_entry> entries = {
      {1, 0x98, 4, Guid("light_beacon")},
      {1, 0x9A, 4, std::string(kUnknown)},
      dict_remark("SOME REMARK"),
      {1, 0x9C, 4, Guid("lever_flap")},
      {1, 0x50, 4, std::string(kGeneric1)},  // generic, but below the parameter block's end
  };
  MDL_DICT_REC rec = Read(entries);
  Fix_MDL_DICT_REC(rec);
  EXPECT_EQ(rec.DICT_length, 56);
  EXPECT_EQ(Bytes28(rec), Bytes28({entries[0], entries[3]}));
  EXPECT_EQ(rec.entry.size(), 2u);
}

TEST_F(DictFix, GenericEntriesTakeTheKeyframeThatTheirRemarkNames) {
  // Engine numbers in remarks count from 1 while the names count from 0: "POSITION:3" of the
  // propeller lever gives lever_prop_pitch2, and ENG1 gives thrust_reverser0.
  struct Case {
    std::string remark;
    const char* name;  // "" : the chosen name has no GUID, the entry is dropped
  } cases[] = {
      {"AILERON LEFT DEFLECTION", "lever_stick_l_r"},
      {"elevator deflection", "lever_stick_fore_aft"},  // remarks are compared in upper case
      {"RUDDER DEFLECTION", "lever_pedals_l_r"},
      {"SPOILERS LEFT", "l_spoiler"},
      {"ELEVATOR TRIM PCT", "trimtab_elevator"},
      {"CARGO_DOOR", "Door_Cargo"},
      {"GENERAL ENG THROTTLE LEVER POSITION:2", "lever_throttle1"},
      {"GENERAL ENG THROTTLE LEVER POSITION:1", "lever_throttle0"},
      {"GENERAL ENG THROTTLE LEVER POSITION", "lever_throttle0"},  // no number: engine 1
      {"GENERAL ENG PROPELLER LEVER POSITION:3", "lever_prop_pitch2"},
      {"COWL FLAP POSITION:2", "lever_cowl_flaps1"},
      {"TURB ENG1 REVERSE", "thrust_reverser0"},
      {"ELECTRICAL MASTER BATTERY", "battery_switch"},
      {"GEAR HANDLE POSITION", "lever_landing_gear"},
      {"BRAKE PARKING POSITION", "lever_parking_brake"},
      {"FLAPS HANDLE PERCENT", "lever_flap"},
      // Later keywords win, but the flaps handle leaves an aileron name alone.
      {"AILERON LEFT DEFLECTION FLAPS HANDLE", "lever_stick_l_r"},
      {"ELEVATOR DEFLECTION GEAR HANDLE", "lever_landing_gear"},
      {"NOTHING KNOWN HERE", "userdefined0"},
      {"", "userdefined0"},
      {"AILERON TRIM", ""},  // trimtab_l_aileron is not in the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remark);
    // The cases share one fixture, so text of the case before would spoil the comparison.
    console.Clear();
    std::vector<dict_entry> entries = {{1, 0x98, 4, Guid("light_beacon")},
                                       {1, 0x01C0, 4, std::string(kGeneric2)}};
    // Remarks belong to the entry in front of them. The known entry added after them shows that
    // what follows the remarks is kept and moves up to index 2, or to index 1 when the generic
    // entry is dropped.
    for (const auto& r : Remarks(c.remark)) entries.push_back(r);
    entries.push_back({1, 0x9A, 4, Guid("Door_Cargo")});
    MDL_DICT_REC rec = Read(entries);
    Fix_MDL_DICT_REC(rec);
    if (*c.name == '\0') {
      ASSERT_EQ(rec.entry.size(), 2u);
      EXPECT_EQ(Name(rec.entry[1]), "Door_Cargo");
      EXPECT_EQ(console.Text(), "");
      continue;
    }
    ASSERT_EQ(rec.entry.size(), 3u);
    EXPECT_EQ(rec.DICT_length, 84);
    EXPECT_EQ(Name(rec.entry[1]), c.name);
    EXPECT_EQ(rec.entry[1].uOffset, 0x01C0);  // only the GUID changes
    EXPECT_EQ(rec.entry[1].uType, 1);
    EXPECT_EQ(Name(rec.entry[2]), "Door_Cargo");
    EXPECT_EQ(console.Text(), "uOffset 0x01C0 assign to " + std::string(c.name) + "\n");
  }
}

// Names are handed out from index 1, one for each generic entry, whichever of the two generic
// GUIDs it has. The second name has no GUID and the fourth and fifth entries have no name
// configured, so these three become userdefined0.
TEST_F(DictFix, OperatorKHandsOutTheConfiguredNamesInTurn) {
  zarc::Run().ForceKeyframe = true;
  mdl_ini().keyframe_names[1] = "lever_throttle1";
  mdl_ini().keyframe_names[2] = "not_in_the_list";
  mdl_ini().keyframe_names[3] = "lever_flap";
  std::vector<dict_entry> entries;
  for (int i = 0; i < 5; ++i) {
    entries.push_back({1, 0x100 + 2 * i, 4, std::string(i % 2 ? kGeneric1 : kGeneric2)});
    // Without the operator this remark would choose lever_landing_gear.
    entries.push_back(dict_remark("GEAR HANDLE"));  // ignored with the operator
  }
  MDL_DICT_REC rec = Read(entries);
  Fix_MDL_DICT_REC(rec);
  ASSERT_EQ(rec.entry.size(), 5u);
  const char* want[] = {"lever_throttle1", "userdefined0", "lever_flap", "userdefined0",
                        "userdefined0"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Name(rec.entry[i]), want[i]) << i;
    EXPECT_EQ(rec.entry[i].uOffset, int32_t(0x100 + 2 * i));
  }
  // A line is printed for each generic entry, also for those that fell back to userdefined0.
  EXPECT_EQ(test::SplitLines(console.Text()).size(), 5u);
}

TEST_F(DictFix, EmptyDictIsLeftAlone) {
  MDL_DICT_REC rec;
  New_MDL_DICT_REC(rec);
  Fix_MDL_DICT_REC(rec);
  Chk_MDL_DICT_REC(rec);
  EXPECT_EQ(rec.DICT_length, 0);
  // A filled DICT makes Fix_MDL_DICT_REC pause, an empty one does not.
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(console.Text(), "");
}

TEST_F(DictFix, FlapAndCowlParametersAreRenamedForCfs2) {
  struct Case {
    const char* name;
    // Also nullptr where the new name has no GUID, since the entry then keeps its old one.
    const char* rename;  // nullptr: unchanged
  } cases[] = {
      {"l_pct_lead_edge_flap", "l_flap_key"}, {"r_pct_trail_edge_flap", nullptr /*no GUID*/},
      {"lever_flap", "l_flap_key"},           {"cowl_flaps", "cowling"},
      {"lever_cowl_flaps1", "cowling"},       {"light_beacon", nullptr},
  };
  std::vector<dict_entry> entries;
  for (size_t i = 0; i < std::size(cases); ++i)
    entries.push_back({1, int32_t(0x98 + 2 * i), 4, Guid(cases[i].name)});
  entries.push_back(dict_remark("LEVER_FLAP"));  // no name: not touched
  MDL_DICT_REC rec = Read(entries);
  Chk_MDL_DICT_REC(rec);
  ASSERT_EQ(rec.entry.size(), entries.size());  // nothing dropped or moved
  std::string lines;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The reference binds to a temporary string made from the char pointer, which lives until the
    // end of the loop body.
    const std::string& name = cases[i].name;
    if (cases[i].rename) {
      EXPECT_EQ(Name(rec.entry[i]), cases[i].rename) << name;
    } else {
      EXPECT_EQ(Name(rec.entry[i]), name);
    }
  }
  // r_flap_key is not in the list: the line is printed, the GUID stays.
  EXPECT_EQ(console.Text(),
            "uOffset 0x98 assign to l_flap_key\n"
            "uOffset 0x9A assign to r_flap_key\n"
            "uOffset 0x9C assign to l_flap_key\n"
            "uOffset 0x9E assign to cowling\n"
            "uOffset 0xA0 assign to cowling\n");
  // Six parameters and the remark are still there, 196 bytes in all.
  EXPECT_EQ(Bytes28(rec).size(), 7u * 28);
  EXPECT_TRUE(pauses.empty());
}

}  // namespace
}  // namespace zarc
