// The frame of the document, the scenery headers, the DICT variable table and the two closing
// tables.
#include <gtest/gtest.h>

#include <cstring>

#include "bgl/BGLFS80.h"
#include "builder/Models.h"
#include "config/BGLParam.h"
#include "ident/BGLVers.h"
#include "sca/SourceText.h"

namespace zarc::test {
namespace {

// Compares the text that single writers put into a source document with literal expected lines. A
// test fills a record or the run state by hand and hands a writer to Lines or Line, which run it
// on a file in a temp directory and read the result back. Several writers take input from shared
// state, such as Run(), mdl_regs(), mdl_DICT(), the key list or the library list, so a test must
// set that before it calls them. An empty string in an expected list is a blank line that the
// writer puts out.
class Frame : public SourceText {};

TEST_F(Frame, SetBlockOfModelsAndSceneryFiles) {
  std::vector<std::string> model =
      Lines([](TextFile& f) { Put_SCA_PSEUDO_COMMAND(f, SCA_FSVer(6)); });
  EXPECT_EQ(model, (std::vector<std::string>{"Set( RAW 1 )", "Set( BUF 4096 )",
                                             "Set( LABELS 9000 )", "Set( PATCHES 9000 )",
                                             "Set( LINBUF 8192 )", "Set( MAXPTLST 3000 )",
                                             "Set( FSVERS 0x0800 )", ""}));
  // The writer gets only the version as an argument, so this flag must be set before the call. It
  // drops the RAW statement: six statements and the blank line give 7 lines, and FSVERS moves from
  // index 6 to 5.
  zarc::Run().BglFileExtend = true;
  std::vector<std::string> scenery =
      Lines([](TextFile& f) { Put_SCA_PSEUDO_COMMAND(f, SCA_FSVer(2)); });
  ASSERT_EQ(scenery.size(), 7u);
  EXPECT_EQ(scenery[0], "Set( BUF 4096 )");
  EXPECT_EQ(scenery[5], "Set( FSVERS 0x50 )");
  EXPECT_EQ(Lines(Put_SCA_AREA_HEADER), (std::vector<std::string>{"Area( R )", ""}));
  EXPECT_EQ(Lines(Put_SCA_ENDA), (std::vector<std::string>{"EndA", ""}));
  EXPECT_EQ(Lines(Put_SCA_ENDOBJ), (std::vector<std::string>{"EndObj", ""}));
  // Both numbers are passed counting from 1 and printed counting from 0 in six digits, so 1 and 3
  // become 000000 and 000002.
  EXPECT_EQ(Line([](TextFile& f) { Remark_SCA_PART(f, 1, 3); }), ";Model000000/ Part000002");
}

TEST_F(Frame, HeaderNamesTheToolTheVersionAndTheInput) {
  mdl_regs().FSVer = 6;
  mdl_regs().DSVer = ds_FSDS;
  zarc::Run().MdlPath = "PLANE\x01.MDL";  // a control character would end the comment
  std::vector<std::string> lines = Lines(Put_SCA_Header);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], ";SCASM source file created by ZARC Version Beta117");
  EXPECT_EQ(lines[1], ";FS Design Studio object for Flight Simulator 2002");
  // The first of the two dots replaces the control character, the second belongs to the extension.
  EXPECT_EQ(lines[2], ";Flight Simulator scenery file: PLANE..MDL");
  EXPECT_EQ(lines[4], "");
}

// Latitudes count metres north of the equator (10001750 m to the pole), the band's bounds
// units of 512 m; longitudes are 32-bit angles. These are the values of a real scenery file.
TEST_F(Frame, SceneryHeadersInTheUnitsTheFilesStore) {
  FILE_HEADER fh{};
  // 0x004A9C90 is 4889744 m; times 90 / 10001750 that is 43.999996 degrees, hence 59.9856 seconds
  // and not a round 44.
  fh.FL_north_bounds = 0x004A9C90;
  fh.FL_south_bounds = 0x0048EA75;
  // As a signed value this angle is negative, which makes it a western longitude.
  fh.FL_east_bounds = int32_t(0xC7D27D29);
  fh.FL_west_bounds = int32_t(0xC71C71C8);
  EXPECT_EQ(Lines([&](TextFile& f) { Put_FILE_HEADER(f, fh); }),
            (std::vector<std::string>{
                "Header( 0 N43:59:59.9856 N42:59:59.9712 W78:59:59.9996 W79:59:59.9997 )", ""}));
  // 0x2475 is 9333 units, or 4778496 m, which gives N42:59:56.1810. The last two fields do not
  // appear in the statement.
  FE_LATBAND_REL band{0x15, 0x2475, 0x254E, 10, 0};
  EXPECT_EQ(Line([&](TextFile& f) { Put_FE_LATBAND_REL(f, band); }),
            "LatRange( N42:59:56.1810 N43:59:55.3208 )");
  FE_LARGE_HEADER area{0x05, 0x004A1071, int32_t(0xC75FB326), 12, 0x70};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_FE_LARGE_HEADER(f, area); }),
            (std::vector<std::string>{"Area( 0x05 N43:40:37.9685 W79:37:49.9991 12 )", ""}));
  // Zero and southern or western values.
  FILE_HEADER zero{};
  // A negative latitude keeps its digits and changes only the letter. 0x40000000 is a quarter of
  // the full circle, so E90; the zero bounds print as S00:00:00 and W00:00:00, without a fraction.
  zero.FL_north_bounds = -0x004A9C90;
  zero.FL_east_bounds = 0x40000000;
  EXPECT_EQ(Line([&](TextFile& f) { Put_FILE_HEADER(f, zero); }),
            "Header( 0 S43:59:59.9856 S00:00:00 E90:00:00 W00:00:00 )");
}

TEST_F(Frame, MarkersKeepTheirHemisphereAndTheOuterOneIsOM) {
  // The angle's high part counts 256ths of a circle: 0x20 is 32 * 360 / 256 = 45 degrees, and its
  // sign selects the hemisphere.
  FE_MARKER north{0x50, {0x0000, 0x20, 0x0000, 0x20, 173}, 46};
  FE_MARKER south{0x52, {0x0000, -0x20, 0x0000, -0x20, -5}, 46};
  EXPECT_EQ(Line([&](TextFile& f) { Put_INNER_MARKER(f, north); }),
            "IM( N45:00:00 E45:00:00 173 46 )");
  // The same record gives IM above and MM here, so the statement's name comes from the writer
  // called and not from the record's opcode.
  EXPECT_EQ(Line([&](TextFile& f) { Put_MIDDLE_MARKER(f, north); }),
            "MM( N45:00:00 E45:00:00 173 46 )");
  EXPECT_EQ(Line([&](TextFile& f) { Put_OUTER_MARKER(f, south); }),
            "OM( S45:00:00 W45:00:00 -5 46 )");
}

TEST_F(Frame, LibraryObjectHeader) {
  FE_LIBRARY_HEADER h{};
  h.guid = {0x11111111, 0x2, int32_t(0xAABBCCDD), 0};
  h.power = 12;
  h.object_size = -1;
  h.object_scale = 65536;
  h.object_type = 3;
  // Copies the 9 characters without a terminator; the zeros from h{} end the title. Its double
  // quotes must come out as single ones, because NAME itself is enclosed in double quotes.
  std::memcpy(h.library_title.data(), "MY \"MAST\"", 9);
  EXPECT_EQ(Lines([&](TextFile& f) { Put_FE_LIBRARY_HEADER(f, h); }),
            (std::vector<std::string>{"LibID( 11111111 00000002 AABBCCDD 00000000 )",
                                      "LibObj( PWR 12", "        SIZE -1",
                                      "        SCALE     1.00", "        TYPE 3",
                                      "        NAME \"MY 'MAST'\" )", ""}));
  h.object_scale = 0;  // no division by a zero scale
  EXPECT_EQ(Lines([&](TextFile& f) { Put_FE_LIBRARY_HEADER(f, h); })[3],
            "        SCALE     0.00");
}

class DictTable : public Frame {
 protected:
  static DICT_SECTION Entry(int32_t type, int32_t offset, int32_t len, std::string_view guid) {
    DICT_SECTION e{type, offset, len, GuidBytes(guid)};
    return e;
  }
  // A remark is stored as an ordinary DICT record whose fields carry text, so it takes a place in
  // the vector and counts in the section's length.
  static DICT_SECTION Remark(std::string_view text) {
    DictEntry r = DictRemark(text);
    DICT_SECTION e{r.uType, r.uOffset, r.uLen, r.guid};
    return e;
  }
  void SetUp() override {
    Frame::SetUp();
    // The base SetUp resets mdl_regs() but not this list, so it is cleared here. DICT_count is
    // held apart from the vector and has to be kept in step with it.
    mdl_DICT() = {};
    mdl_DICT().DICT = {{"l_gear", "ANGL16", "{2A09AF32-34E5-11D3-A479-00105A24D108}"}};
    mdl_DICT().DICT_count = 1;
  }
};

TEST_F(DictTable, RowsNamesKeyframesAndRemarks) {
  const std::string gear = "{2A09AF32-34E5-11D3-A479-00105A24D108}";
  const std::string key1 = "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}";
  const std::string key2 = "{CFCBF645-206F-456C-A86C-0C0FAEC544C9}";
  // Seven records give three rows. The GUID at 152 is not in the variable list, so it is called
  // keyframe_name_1 and takes the following remark as its text; 154 is found as l_gear and uses up
  // no keyframe number.
  std::vector<DICT_SECTION> dict = {
      Entry(1, 152, 4, key1),  Remark("WING FOLD"),         Entry(0x10, 154, 2, gear),
      Entry(1, 151, 4, gear),  Entry(1, 65536, 4, gear),   Entry(1, 156, 0, gear),
      Entry(1, 158, 4, key2),
  };
  // The length is in bytes: a record is three 32-bit fields and a 16-byte GUID, 28 in all, so 196
  // here.
  const uint16_t length = uint16_t(28 * dict.size());
  std::vector<std::string> lines =
      Lines([&](TextFile& f) { Put_DICT_SECTION(f, length, dict); });
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], ";Variable Table used by DICT_SECTION");
  EXPECT_EQ(lines[1], ";uName                         uType     uOffset   uLen      guidParam");
  EXPECT_EQ(lines[2], ";" + std::string(100, '-'));
  // rfind with position 0 tests only how the line starts, so whatever follows the remark's text is
  // not compared.
  EXPECT_EQ(lines[3].rfind(";keyframe_name_1               FLOAT32   0x98      4         " +
                               key1 + "  WING FOLD",
                           0),
            0u)
      << lines[3];
  EXPECT_EQ(lines[4], ";l_gear                        " + uType_str(0x10) +
                          std::string(10 - uType_str(0x10).size(), ' ') + "0x9A      2         " +
                          gear + "  ");
  // Offsets 151 and 65536 and a length of 0 give no row; the second keyframe is number 2.
  EXPECT_EQ(lines[5].rfind(";keyframe_name_2", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6], "");
  // Shorter than one record: no table at all.
  EXPECT_TRUE(Lines([&](TextFile& f) { Put_DICT_SECTION(f, 27, dict); }).empty());
}

class ClosingTables : public Frame {};

TEST_F(ClosingTables, AnimationKeysOnceEachInAscendingOrder) {
  mdl_regs().FSVer = 6;
  Animate_key_list& keys = AKL();
  // Six insertions leave five keys, since 0x07C comes twice; with three heading lines that makes
  // 8. Sorting is by signed value, so -32768 stands before 0 although it prints as 0x8000.
  for (int32_t k : {0x338, 0x07C, 0x7BC, 0x07C, 0, -32768}) Ins_Animate_key_list(keys, k);
  std::vector<std::string> lines = Lines([&](TextFile& f) { Put_Animate_key_list(f, keys); });
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0],
            ";Variable Table used by IfVarRange (0x24), IfVarAnd (0x39), TransformCall (0x46), "
            "Interpolate (0x9E), IfInF (0xB3)");
  EXPECT_EQ(lines[1], ";uOffset   uName" + std::string(25, ' '));
  EXPECT_EQ(lines[2], ";" + std::string(40, '-'));
  // A negative key (a variable field of TransformCall) sorts first and keeps its 16 bits.
  EXPECT_EQ(lines[3].substr(0, 11), ";0x8000    ");
  EXPECT_EQ(lines[4], ";0x00      params_length");
  EXPECT_EQ(lines[5].substr(0, 11), ";0x7C      ");
  EXPECT_EQ(lines[6].substr(0, 11), ";0x0338    ");
  EXPECT_EQ(lines[7].substr(0, 11), ";0x07BC    ");
  Reset_BGLAnim();
  // An empty list writes nothing at all, not even the headings.
  EXPECT_TRUE(Lines([&](TextFile& f) { Put_Animate_key_list(f, AKL()); }).empty());
}

TEST_F(ClosingTables, AFullKeyListTakesNoMore) {
  for (int32_t k = 0; k < 200; ++k) Ins_Animate_key_list(AKL(), k);
  EXPECT_EQ(AKL().keys.size(), max_Animate_key_count);
  // Keys arrive in the order 0, 1, 2, so 128 is the 129th; a full list keeps the earlier keys and
  // drops the new one.
  EXPECT_FALSE(Animate_key_exist(AKL(), 128));
}

TEST_F(ClosingTables, LibraryTableWithTheFileHeadersBounds) {
  FILE_HEADER fh{};
  for (size_t i = 0; i < 8; ++i) {
    fh.FL_library_min[i] = uint8_t(i + 1);
    fh.FL_library_max[i] = uint8_t(0xF0 + i);
  }
  zarc::Run().MdlPath = dir_.file("LIB.BGL");
  // This overload stores the header in the file at MdlPath. Put_Library_list is given no header,
  // so the bounds it prints have to come from there.
  Put_FILE_HEADER(zarc::Run().MdlPath, fh);
  FE_LIBRARY_HEADER h{};
  h.guid = {1, 2, 3, 4};
  h.power = 12;
  h.object_size = 100;
  h.object_scale = 65536;
  // A line break copied as it stands would put the rest of the title on a line without a
  // semicolon, outside the comment; it becomes a dot.
  std::memcpy(h.library_title.data(), "LINE\nBREAK", 10);
  // Adds the header to the list that Put_Library_list prints; the position 0x100 does not show in
  // the row.
  Get_Library_list("", h, 0x100);
  std::vector<std::string> lines = Lines(Put_Library_list);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  // The bytes print from the last to the first, as a little-endian 64-bit number: 01 to 08 in the
  // file reads 0807060504030201.
  EXPECT_EQ(lines[2], ";library_min = 0807060504030201");
  EXPECT_EQ(lines[3], ";library_max = F7F6F5F4F3F2F1F0");
  EXPECT_EQ(lines[4], ";id1       id2       id3       id4       PWR       SIZE      SCALE       "
                      "TYPE      NAME" + std::string(44, ' '));
  EXPECT_EQ(lines[5], ";" + std::string(130, '-'));
  // Here the scale is the stored 65536, where the LibObj statement writes 1.00.
  EXPECT_EQ(lines[6], ";00000001  00000002  00000003  00000004  12        100       65536       "
                      "0         LINE.BREAK" + std::string(38, ' '));
  Free_Library_list();
  // With no objects left the bounds are omitted too, although MdlPath still names the file that
  // holds them.
  EXPECT_TRUE(Lines(Put_Library_list).empty());
}

}  // namespace
}  // namespace zarc::test
