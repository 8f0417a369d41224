// The library list: it holds every object of a large library, and its rows, extreme GUID
// parts and title GUIDs are those the extraction and the packing write.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Models.h"
#include "sca/BGLLib.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class LibraryList : public ScanFixture {};

// A library of n small objects, each a colour and a return.
LibraryFile ManyObjects(size_t n) {
  std::vector<LibraryObject> objects(n);
  for (size_t i = 0; i < n; ++i) {
    LibraryObject& o = objects[i];
    o.guid = {uint32_t(0x1000 + i), uint32_t(0x2000 - i), 3, 4};
    o.title = "TREE" + std::to_string(i + 1);
    color16(o.code, 0x52, uint16_t(i));
    bgl_return(o.code);
  }
  return SceneryLibrary(objects);
}

TEST_F(LibraryList, ScanListsEveryObjectOfALargeLibrary) {
  // A real FS2000 library of trees holds 1,300 objects; the list holds them all, in order.
  LibraryFile lib = ManyObjects(1300);
  ScanIdentified("TREES.BGL", lib.bytes);
  ASSERT_EQ(bgl_Library().size(), 1300u);
  EXPECT_EQ(Library_index(), 1300);
  EXPECT_EQ(bgl_Library()[1299].FPos, lib.header_at[1299]);
  EXPECT_EQ(Library_idS(1300, 1), "00001513");
  EXPECT_EQ(Library_min_index(2), 1300);
  EXPECT_EQ(Library_max_index(1), 1300);
  Free_Library_list();
  EXPECT_EQ(Library_index(), 0);
}

TEST_F(LibraryList, ListIsCappedAtSixteenBitEntryNumbers) {
  FE_LIBRARY_HEADER h;
  for (size_t i = 0; i < max_Library_count; ++i) ASSERT_TRUE(Get_Library_list("", h, 0));
  EXPECT_FALSE(Get_Library_list("", h, 0));
  EXPECT_EQ(bgl_Library().size(), max_Library_count);
}

FE_LIBRARY_HEADER Header(int32_t id1, int32_t id2, std::string_view title) {
  FE_LIBRARY_HEADER h;
  h.guid = {id1, id2, 0x33, 0x44};
  Set_FE_LIBRARY_HEADER_Title(h, title);
  return h;
}

TEST_F(LibraryList, ExtremeGuidPartsCompareTheirTextsAndKeepTheFirst) {
  EXPECT_EQ(Library_min_index(1), 0);  // empty list
  Get_Library_list("", Header(0x0A, 0x7F, "A"), 0);
  Get_Library_list("", Header(0x0A, -1, "B"), 0);  // id2 FFFFFFFF: the largest text
  Get_Library_list("", Header(0x09, 0x7F, "C"), 0);
  EXPECT_EQ(Library_min_index(1), 3);
  EXPECT_EQ(Library_max_index(1), 1);  // 1 and 2 are equal: the first wins
  EXPECT_EQ(Library_min_index(2), 1);
  EXPECT_EQ(Library_max_index(2), 2);
  EXPECT_EQ(Library_idS(2, 2), "FFFFFFFF");
  EXPECT_EQ(Library_idS(4, 1), "");
  EXPECT_EQ(Library_idS(1, 5), "");
}

TEST_F(LibraryList, TitleGuidTakesSixteenCharactersFilledWithBlanks) {
  Get_Library_list("", Header(0, 0, "AB"), 0);
  Get_Library_list("", Header(0, 0, "ABCDEFGHIJKLMNOPQRST"), 0);
  New_Library_guid(1);
  New_Library_guid(2);
  New_Library_guid(3);  // no such entry: nothing happens
  EXPECT_EQ(Library_idS(1, 1), "20204241");  // A, B, blank, blank in memory order
  EXPECT_EQ(Library_idS(1, 2), "20202020");
  EXPECT_EQ(Library_idS(1, 4), "20202020");
  EXPECT_EQ(Library_idS(2, 1), "44434241");
  EXPECT_EQ(Library_idS(2, 4), "504F4E4D");
}

TEST_F(LibraryList, RowColumnsLineUpWithTheTableHead) {
  FE_LIBRARY_HEADER h = Header(0x1234, 0x22222222, "HANGAR");
  h.power = 12;
  h.object_size = 100;
  h.object_scale = 65536;
  h.object_type = 1;
  Get_Library_list("", h, 0);
  const std::string row = Library_str(1);
  EXPECT_EQ(row, "00001234  22222222  00000033  00000044  12        100       65536       1"
                 "         HANGAR                                          ");
  EXPECT_EQ(row.size(), 130u);
  // A title of the whole 48 characters fills its column exactly.
  Get_Library_list("", Header(0, 0, std::string(48, 'T')), 0);
  EXPECT_EQ(Library_str(2).size(), 130u);
  EXPECT_EQ(Library_str(3), "");
}

}  // namespace
}  // namespace zarc::test
