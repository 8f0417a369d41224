// The headers of raw scenery files: file header, library header, defaults, the library test.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "builder/Builder.h"
#include "builder/Classic.h"
#include "config/BGLINI.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

class SceneryHeaders : public ::testing::Test {
 protected:
  // The INI values and the run state are shared between tests, so they are reset before each one.
  // The INI is cleared again afterwards, so that bounds set here do not leak into other tests.
  void SetUp() override {
    ResetRunState();
    mdl_ini() = {};
  }
  void TearDown() override {
    CloseAllFiles();
    mdl_ini() = {};
  }
  std::string Write(const Bytes& b) { return dir_.write("H" + std::to_string(n_++) + ".BGL", b); }
  TempDir dir_;
  int n_ = 0;
};

// Gives the fields distinct values so that two swapped or shifted fields show up in a comparison.
// The longs count up from 1000 in the order of the lists below, and the expected numbers in the
// round trip test depend on that order: five longs and six free ones use 1000 to 1010, so
// object_ptr, third in the next list, gets 1013.
test::FileHeaderFields DistinctFileHeader() {
  test::FileHeaderFields h;
  int32_t v = 1000;
  h.world_set = 1;
  for (int32_t* f : {&h.north, &h.south, &h.east, &h.west, &h.vor_ptr}) *f = v++;
  h.vor_lo = 0x1111;
  h.vor_hi = 0x2222;
  for (int32_t& f : h.free) f = v++;
  for (int32_t* f : {&h.msa_data, &h.terrain_data, &h.object_ptr, &h.library_ptr,
                     &h.facilities_ptr, &h.free_70, &h.free_74, &h.adf_data, &h.dynamic_data})
    *f = v++;
  for (size_t i = 0; i < 8; ++i) {
    h.library_min[i] = uint8_t(0x10 + i);
    h.library_max[i] = uint8_t(0x20 + i);
  }
  for (int32_t* f : {&h.misc_data, &h.title, &h.magvar, &h.exceptions, &h.magic, &h.spare2})
    *f = v++;
  h.spare3 = 0x3333;
  // The GUID takes four values without advancing v, so v is moved on by hand. Without that step
  // product_id and the fields after it would repeat the GUID's numbers.
  h.guid = {v, v + 1, v + 2, v + 3};
  v += 4;
  for (int32_t* f : {&h.product_id, &h.build_num, &h.ptr_count, &h.facility2_name_list,
                     &h.facility2_band_list, &h.facility2_data})
    *f = v++;
  return h;
}

TEST_F(SceneryHeaders, FileHeaderRoundTripCreatesTheFile) {
  Bytes b;
  test::file_header(b, DistinctFileHeader());
  ASSERT_EQ(b.size(), 168u);
  b.fill(20, 0x77);  // data after the header
  const std::string in = Write(b);

  FILE_HEADER h;
  Get_FILE_HEADER(in, h);
  EXPECT_EQ(h.FL_world_set, 1);
  EXPECT_EQ(h.FL_north_bounds, 1000);
  EXPECT_EQ(h.FL_vor_ptr, 1004);
  EXPECT_EQ(h.FL_vor_hi, 0x2222);
  EXPECT_EQ(h.FL_free[5], 1010);
  EXPECT_EQ(h.FL_object_ptr, 1013);
  EXPECT_EQ(h.FL_library_ptr, 1014);
  EXPECT_EQ(h.FL_dynamic_data, 1019);
  EXPECT_EQ(h.FL_library_min[7], 0x17);
  EXPECT_EQ(h.FL_library_max[0], 0x20);
  EXPECT_EQ(h.FL_spare2, 1025);
  EXPECT_EQ(h.FL_spare3, 0x3333);
  EXPECT_EQ(h.FL_guid.id4, 1029);
  EXPECT_EQ(h.FL_facility2_data, 1035);

  // Put_FILE_HEADER creates (or truncates) its file and writes the 168 bytes.
  const std::string out = dir_.file("OUT.BGL");
  // The old file is longer than a header. A writer that only overwrote its start would leave 332
  // bytes of 0x55 behind and fail the comparison.
  Bytes old;
  old.fill(500, 0x55);
  old.write(out);
  Put_FILE_HEADER(out, h);
  EXPECT_EQ(test::ReadFileBytes(out), b.slice(0, 168));
}

TEST_F(SceneryHeaders, NewFileHeaderAndItsName) {
  mdl_ini().FL_north_bounds = 11;
  mdl_ini().FL_south_bounds = -22;
  mdl_ini().FL_east_bounds = 33;
  mdl_ini().FL_west_bounds = -44;
  FILE_HEADER h;
  // A value set beforehand shows that New_FILE_HEADER clears the fields it does not fill in,
  // instead of leaving them as they were.
  h.FL_magic = 5;
  New_FILE_HEADER(h);
  EXPECT_EQ(h.FL_world_set, 1);
  EXPECT_EQ(h.FL_north_bounds, 11);
  EXPECT_EQ(h.FL_south_bounds, -22);
  EXPECT_EQ(h.FL_east_bounds, 33);
  EXPECT_EQ(h.FL_west_bounds, -44);
  EXPECT_EQ(h.FL_object_ptr, 0xA0);
  EXPECT_EQ(h.FL_magic, 0);
  EXPECT_EQ(h.FL_library_ptr, 0);

  const std::string name = New_FILE_HEADER_NAME();
  // The name takes up the last 40 bytes of the header, from 128 to 167: 39 characters of the
  // product name and a line feed.
  ASSERT_EQ(name.size(), 40u);
  EXPECT_EQ(name.substr(0, 39), zarc::Run().product_name.substr(0, 39));
  EXPECT_EQ(name.back(), '\n');

  const std::string path = dir_.file("NEW.BGL");
  // The header must be written first. Put_FILE_HEADER truncates the file and writes all 168 bytes,
  // so calling it second would wipe out the name.
  Put_FILE_HEADER(path, h);
  Put_FILE_HEADER_NAME(path, name);
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 168u);
  EXPECT_EQ(std::string(bytes.begin() + 128, bytes.end()), name);
  EXPECT_EQ(bytes[58], 0xA0);  // FL_object_ptr

  // A longer name stops at the end of the header and leaves the data after it alone.
  AppendTo(path, "DATA", 4);
  Put_FILE_HEADER_NAME(path, std::string(60, 'N'));
  const std::vector<uint8_t> after = test::ReadFileBytes(path);
  ASSERT_EQ(after.size(), 172u);
  EXPECT_EQ(std::string(after.begin() + 128, after.begin() + 168), std::string(40, 'N'));
  EXPECT_EQ(std::string(after.begin() + 168, after.end()), "DATA");
}

TEST_F(SceneryHeaders, NewBandAndAreaHeadersTakeTheIniPosition) {
  mdl_ini().latmin = -7;
  mdl_ini().latmax = 9;
  mdl_ini().lat = 123456;
  mdl_ini().lon = -98765;
  FE_LATBAND_REL band;
  // Set to a nonzero value so that the check for 0 below proves the field is cleared. The byte
  // count of the area header is treated the same way.
  band.EOL = 4;
  New_FE_LATBAND_REL(band);
  EXPECT_EQ(band.opcode, 0x15);
  EXPECT_EQ(band.latmin, -7);
  EXPECT_EQ(band.latmax, 9);
  // The offset counts from the start of the band record to its area header, as the reading of the
  // real file below also uses it.
  EXPECT_EQ(band.band_ofs, 10);
  EXPECT_EQ(band.EOL, 0);
  FE_LARGE_HEADER area;
  area.byte_count = 3;
  New_FE_LARGE_HEADER(area);
  EXPECT_EQ(area.opcode, 0x0C);
  EXPECT_EQ(area.lat, 123456);
  EXPECT_EQ(area.lon, -98765);
  EXPECT_EQ(area.power, 0x23);
  EXPECT_EQ(area.byte_count, 0);
}

TEST_F(SceneryHeaders, LibraryHeaderRoundTrip) {
  const std::string title(48, 'T');
  Bytes b;
  // Five bytes in front of the record make the position count: a reader or writer that ignored it
  // would work on the wrong bytes.
  b.fill(5, 0xEE);
  // The empty third value leaves the header length to the builder, which arrives at 41 fixed bytes
  // plus 48 of title, 89 in all.
  test::library_header(b, {{1, 2, 3, 4}, 7, {}, 300, 40, 16, 2, 9, title});
  ASSERT_EQ(b.size(), 5u + 89u);
  const std::string in = Write(b);
  FE_LIBRARY_HEADER h;
  Get_FE_LIBRARY_HEADER(in, h, 5);
  EXPECT_EQ(h.guid.id2, 2);
  EXPECT_EQ(h.power, 7);
  EXPECT_EQ(h.header_length, 89);
  EXPECT_EQ(h.bgl_code_length, 300);
  EXPECT_EQ(h.object_size, 40);
  EXPECT_EQ(h.object_scale, 16);
  EXPECT_EQ(h.object_type, 2);
  EXPECT_EQ(h.object_properties, 9);
  EXPECT_EQ(std::string(h.library_title.begin(), h.library_title.end()), title);

  // The target starts with the same five bytes and zeros for the record, so the comparison proves
  // both that every byte of the record is written and that nothing in front of it is touched.
  Bytes blank;
  blank.fill(5, 0xEE).zeros(89);
  const std::string out = Write(blank);
  Put_FE_LIBRARY_HEADER(out, h, 5);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
}

// The title ends where the stored header ends, but never outside the title itself.
TEST_F(SceneryHeaders, LibraryTitleEndsAtTheHeaderLength) {
  struct Case {
    int32_t header_length;
    size_t title_length;
  };
  // The title length is the header length less the 41 fixed bytes, held between 0 and 48: 51 gives
  // 10, 200 gives 48 and -5 gives 0. INT_MIN is there because subtracting 41 from it overflows a
  // 32-bit integer, so the limits have to hold without relying on that subtraction.
  const Case cases[] = {{51, 10}, {42, 1}, {88, 47}, {41, 0},  {89, 48},
                        {200, 48}, {0, 0},  {-5, 0}, {INT_MIN, 0}, {INT_MAX, 48}};
  for (const Case& c : cases) {
    Bytes b;
    test::library_header(b, {{}, 0, c.header_length, 0, 0, 0, 0, 0, {}});
    // The 60 characters fill the 48 of the title and run 12 bytes beyond it, with no zero among
    // them. Only the header length can therefore end the title early.
    b.truncate(41).fill(60, 'X');  // the title bytes and the code after the header
    const std::string path = Write(b);
    FE_LIBRARY_HEADER h;
    Get_FE_LIBRARY_HEADER(path, h, 0);
    EXPECT_EQ(h.header_length, c.header_length);
    EXPECT_EQ(CharStr(h.library_title.data(), h.library_title.size()).size(), c.title_length)
        << c.header_length;
  }
}

// The writer never writes more than the 89 bytes the record holds.
TEST_F(SceneryHeaders, LibraryHeaderWriteIsBoundedToTheRecord) {
  struct Case {
    int32_t header_length;
    size_t written;
    int32_t stored;
  };
  // The number of bytes written follows the low 16 bits of the length: 0x10033 gives 0x33, which
  // is 51, and the full value is still stored. When those bits exceed 89, both the write and the
  // stored length are cut to 89. A length of 0 writes nothing.
  for (const Case& c : {Case{51, 51, 51}, Case{89, 89, 89}, Case{90, 89, 89},
                        Case{0x7FFF, 89, 89}, Case{0x10033, 51, 0x10033}, Case{0, 0, 0}}) {
    Bytes blank;
    blank.fill(120, 0xEE);
    const std::string path = Write(blank);
    FE_LIBRARY_HEADER h;
    h.power = 1;
    h.header_length = c.header_length;
    h.library_title.fill('A');
    Put_FE_LIBRARY_HEADER(path, h, 10);
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 120u);
    // Finds the end of the write as the last byte that differs from the filler. This works because
    // the title is filled with 'A', so a write that reaches the title cannot end in 0xEE. If
    // nothing changed, the end stays at 10 and the difference is 0.
    size_t changed_end = 10;
    for (size_t i = 10; i < bytes.size(); ++i)
      if (bytes[i] != 0xEE) changed_end = i + 1;
    EXPECT_EQ(changed_end - 10, c.written) << c.header_length;
    // The length field ends 21 bytes into the record, after the 16 bytes of the GUID and one of
    // power. A shorter write does not store it whole, so there is nothing to read back.
    if (c.written >= 21) {
      FE_LIBRARY_HEADER back;
      Get_FE_LIBRARY_HEADER(path, back, 10);
      EXPECT_EQ(back.header_length, c.stored) << c.header_length;
    }
  }
}

TEST_F(SceneryHeaders, TitleLongerThanTheRecordIsCutToFit) {
  FE_LIBRARY_HEADER h;
  Set_FE_LIBRARY_HEADER_Title(h, std::string(70, 'L'));
  EXPECT_EQ(h.header_length, 89);
  EXPECT_EQ(std::string(h.library_title.begin(), h.library_title.end()), std::string(48, 'L'));
  // The same record is used again on purpose. The long title has filled it with 'L', so the zeros
  // at 5 and 47 prove that setting a shorter one clears the rest. The length becomes 41 + 5 = 46.
  Set_FE_LIBRARY_HEADER_Title(h, "TOWER");
  EXPECT_EQ(h.header_length, 46);
  EXPECT_EQ(CharStr(h.library_title.data(), 48), "TOWER");
  EXPECT_EQ(h.library_title[5], 0);
  EXPECT_EQ(h.library_title[47], 0);
}

TEST_F(SceneryHeaders, LibraryTest) {
  auto library = [] {
    test::FileHeaderFields h;
    h.library_ptr = 168;
    // The minimum has only its first byte set and the maximum only its last. One nonzero byte
    // anywhere in the eight is enough, so a check that looked at just part of them would fail
    // here.
    h.library_min = {1, 0, 0, 0, 0, 0, 0, 0};
    h.library_max = {0, 0, 0, 0, 0, 0, 0, 9};
    return h;
  };
  struct Case {
    const char* what;
    void (*change)(test::FileHeaderFields&);
    bool valid;
  };
  // Each change spoils one condition of an otherwise valid header. The lambdas capture nothing,
  // which is what lets them convert to the plain function pointers in the table.
  const Case cases[] = {
      {"library", [](test::FileHeaderFields&) {}, true},
      {"a free long set", [](test::FileHeaderFields& h) { h.free[3] = 1; }, false},
      {"object data", [](test::FileHeaderFields& h) { h.object_ptr = 0xA0; }, false},
      {"no library", [](test::FileHeaderFields& h) { h.library_ptr = 0; }, false},
      {"negative library", [](test::FileHeaderFields& h) { h.library_ptr = -1; }, false},
      {"free_70", [](test::FileHeaderFields& h) { h.free_70 = 2; }, false},
      {"free_74", [](test::FileHeaderFields& h) { h.free_74 = 2; }, false},
      {"no minimum", [](test::FileHeaderFields& h) { h.library_min = {}; }, false},
      {"no maximum", [](test::FileHeaderFields& h) { h.library_max = {}; }, false},
  };
  for (const Case& c : cases) {
    test::FileHeaderFields h = library();
    c.change(h);
    Bytes b;
    test::file_header(b, h);
    // One byte more than the 168 of the header is the smallest size that can pass.
    b.u8(0);  // longer than the header
    EXPECT_EQ(BGL_LIBRARY_Valid(Write(b)), c.valid) << c.what;
  }
  // A file of 168 bytes or less is never a library, nor is a missing one.
  Bytes exact;
  test::file_header(exact, library());
  EXPECT_FALSE(BGL_LIBRARY_Valid(Write(exact)));
  EXPECT_FALSE(BGL_LIBRARY_Valid(dir_.file("NONE.BGL")));
}

TEST_F(SceneryHeaders, RealSceneryFile) {
  const std::string path = test::RealData("scenery/YYZ05.BGL");
  if (path.empty()) GTEST_SKIP() << "real data not available";
  FILE_HEADER h;
  Get_FILE_HEADER(path, h);
  EXPECT_EQ(h.FL_object_ptr, 0xA0);
  EXPECT_EQ(h.FL_library_ptr, 0);
  EXPECT_FALSE(BGL_LIBRARY_Valid(path));
  FE_LATBAND_REL band;
  Get_FE_LATBAND_REL(path, band, h.FL_object_ptr);
  EXPECT_EQ(band.opcode, 0x15);
  EXPECT_EQ(band.band_ofs, 10);
  EXPECT_LE(band.latmin, band.latmax);
  FE_LARGE_HEADER area;
  // The area header is found in two steps, first the band at the object pointer, then the band's
  // own offset: 0xA0 + 10 = 170. Its byte count is measured from there and must not reach past the
  // end of the file.
  Get_FE_LARGE_HEADER(path, area, h.FL_object_ptr + band.band_ofs);
  EXPECT_LE(h.FL_object_ptr + band.band_ofs + area.byte_count, FileSizeOf(path));
}

}  // namespace
}  // namespace zarc
