// Combat Flight Simulator 2 model headers, the header built from an FS2002 model, the stock
// template offsets, material shine and the reflective texture-list copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLCFS2.h"
#include "builder/Builder.h"
#include "builder/Riff.h"
#include "config/BGLINI.h"

namespace zarc {
namespace {

using test::Bytes;
using test::cfs2_fields;
using test::dict_entry;
using test::TempDir;

// Checks how model headers for Combat Flight Simulator 2 are read, judged valid, built and written
// back, and how material and texture lists are changed for them. Expected bytes are put together
// by the test builders, written to a temporary file and read into records; the records are then
// written to a second file and the whole files compared. Later tests patch fixed offsets in a file
// and work on lists in memory. The fixture clears the global settings around each test, because
// one of them changes the ini values.
constexpr std::string_view kGuidA = "{11111111-2222-3333-4455-66778899AABB}";
constexpr std::string_view kGuidB = "{CAFEF00D-0001-0002-0304-050607080910}";

class Cfs2 : public ::testing::Test {
 protected:
  // The reset is done both before and after: the first protects a test from state left by other
  // suites, the second protects those that follow.
  void SetUp() override {
    Reset_OS();
    Reset_BGLINI();
  }
  void TearDown() override {
    Reset_OS();
    Reset_BGLINI();
  }
  // The counter gives each call its own file, so a test can hold an input and an output file side
  // by side.
  std::string Write(const Bytes& b) { return dir.write("C" + std::to_string(++files) + ".BIN", b); }
  static BGL_TEXTURE_LIST Textures(std::initializer_list<std::pair<int32_t, const char*>> t) {
    BGL_TEXTURE_LIST list;
    list.opcode = 0xB7;
    for (const auto& [cat, name] : t) {
      texture_rec r;
      r.cat = cat;
      r.tname = {};
      // The array is cleared first and at most its own size is copied. A name that fills it would
      // have no closing zero, so the names used here must be shorter.
      for (size_t i = 0; name[i] && i < r.tname.size(); ++i) r.tname[i] = name[i];
      list.texture_list.push_back(r);
    }
    // The count is stored apart from the vector and has to be set by hand whenever entries are
    // added.
    list.count = u16(list.texture_list.size());
    return list;
  }
  TempDir dir;
  int files = 0;
};

TEST_F(Cfs2, HeaderValidity) {
  struct Case {
    const char* name;
    const char* product;
    bool header_valid, conver_valid;
  } cases[] = {
      {"MDL2", "CFS2", true, true},  {"MDL1", "CFS2", true, false}, {"MDL2", "FS80", false, true},
      {"MDL3", "CFS2", false, false}, {"mdl2", "CFS2", false, false}, {"RIFF", "CFS2", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.product);
    // A header needs the product CFS2 and the name MDL2 or MDL1. The converted form gets only a
    // name here and accepts MDL2 alone. Names are case-sensitive, so "mdl2" fails both.
    MDL_CFS2_HEADER h;
    h.MDL2_name = Char4(c.name);
    h.MDL2.product_code = Char4(c.product);
    EXPECT_EQ(MDL_CFS2_HEADER_Valid(h), c.header_valid);
    MDL_CFS2_CONVER v;
    v.MDL2_name = Char4(c.name);
    EXPECT_EQ(MDL_CFS2_CONVER_Valid(v), c.conver_valid);
  }
}

TEST_F(Cfs2, HeaderReadsItsDictAndWritesBackInPlace) {
  cfs2_fields f;
  f.mdlh.size_radius = 12;
  f.mdlh.params_length = 0x1A0;
  Bytes b;
  // Filler before and after the header shows that reading starts at the given offset and that
  // writing leaves the neighbouring bytes as they were.
  b.fill(0x30, 0xAB);
  test::cfs2_header(b, f, {{1, 0x98, 4, std::string(kGuidA)}, test::dict_remark("REMARK"),
                           {4, 0x9C, 2, std::string(kGuidB)}});
  b.fill(8, 0xCD);
  const std::string path = Write(b);
  MDL_CFS2_HEADER h;
  Get_MDL_CFS2_HEADER(path, h, 0x30);
  ASSERT_TRUE(MDL_CFS2_HEADER_Valid(h));
  EXPECT_EQ(h.MDL2_length, 36);
  EXPECT_EQ(h.MDL2.size_radius, 12);
  EXPECT_EQ(h.MDL2.params_length, 0x1A0);
  EXPECT_EQ(h.MDL2.build_number, 5000);
  EXPECT_EQ(h.MDL2_reserved, 0x19B0);
  EXPECT_EQ(h.DICT_reserved, 0xFA000);
  // The offset counts 4 bytes plus 28 for each entry, so three entries give 88. The remark takes a
  // full entry like the others.
  EXPECT_EQ(h.DICT.DICT_offset, 4 + 3 * 28);
  ASSERT_EQ(h.DICT.entry.size(), 3u);
  EXPECT_EQ(h.DICT.entry[2].uOffset, 0x9C);
  EXPECT_EQ(guidParam_str(h.DICT.entry[2].guidParam.data()), kGuidB);
  EXPECT_EQ(MDL_CFS2_HEADER_Length(h), 52 + 3 * 28);

  Bytes blank = b;
  // Only the header's own range is cleared. Comparing the whole file afterwards proves that the
  // writer fills every byte of the header and none outside it.
  for (size_t i = 0x30; i < b.size() - 8; ++i) blank.data()[i] = 0;
  const std::string out = Write(blank);
  Put_MDL_CFS2_HEADER(out, h, 0x30);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
  Free_MDL_CFS2_HEADER(h);
  EXPECT_TRUE(h.DICT.entry.empty());
}

TEST_F(Cfs2, DictOffsetIsBoundedAndAnInvalidHeaderReadsNoDict) {
  struct Case {
    const char* name;
    std::optional<int32_t> dict_offset;
    size_t entries_in_file;
    size_t held;
  } cases[] = {
      {"MDL2", 4, 2, 0},          // 4 means no entries
      {"MDL2", 0, 2, 0},          {"MDL2", -100, 2, 0},
      {"MDL2", 4 + 28 + 27, 2, 1},
      {"MDL2", 4 + 300 * 28, 300, 256},
      {"MDL2", 0x7FFFFFFF, 1, 256},
      {"MDL2", 4 + 5 * 28, 1, 5},  // cut short: the missing entries are zero
      {"RIFF", {}, 2, 0},          // not a CFS2 header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.dict_offset.value_or(-1));
    std::vector<dict_entry> e;
    // The offsets 200, 201 and so on mark each entry, so the check below can tell which one was
    // read.
    for (size_t i = 0; i < c.entries_in_file; ++i) e.push_back({1, int32_t(200 + i), 4, std::string(kGuidA)});
    cfs2_fields f;
    f.name = c.name;
    Bytes b;
    test::cfs2_header(b, f, e, c.dict_offset);
    MDL_CFS2_HEADER h;
    // Reading into a used record must drop its old entries, even when the new header is invalid or
    // has none.
    h.DICT.entry.resize(7);  // left from an earlier header
    h.DICT.DICT_offset = 4 + 7 * 28;
    Get_MDL_CFS2_HEADER(Write(b), h, 0);
    // The number held is the offset less 4, divided by 28 and rounded down, within 0 to 256: 4 +
    // 28 + 27 leaves 55 and gives one entry, and 0x7FFFFFFF gives 256 although the file has one.
    // The assertion must stop the test, since the loop below indexes the vector.
    ASSERT_EQ(h.DICT.entry.size(), c.held);
    for (size_t i = 0; i < c.held; ++i)
      ASSERT_EQ(h.DICT.entry[i].uOffset, i < c.entries_in_file ? int32_t(200 + i) : 0) << i;
    if (c.name == std::string_view("RIFF")) {
      EXPECT_EQ(h.DICT.DICT_offset, 0);
    }
  }
}

TEST_F(Cfs2, ConvertedHeaderReadsAndWritesBack) {
  cfs2_fields f;
  f.mdlh.reserved2 = 0x777;
  Bytes b;
  test::cfs2_conver(b, f, {{1, 0x98, 4, std::string(kGuidA)}});
  const std::string path = Write(b);
  MDL_CFS2_CONVER c;
  Get_MDL_CFS2_CONVER(path, c, 0);
  ASSERT_TRUE(MDL_CFS2_CONVER_Valid(c));
  EXPECT_EQ(c.MDL2.reserved2, 0x777);
  EXPECT_EQ(c.DICT.DICT_offset, 32);
  ASSERT_EQ(c.DICT.entry.size(), 1u);
  EXPECT_EQ(guidParam_str(c.DICT.entry[0].guidParam.data()), kGuidA);
  // The target has the right size but holds only zeros, so equal files mean that the writer
  // supplied each nonzero byte.
  const std::string out = Write(Bytes().zeros(b.size()));
  Put_MDL_CFS2_CONVER(out, c, 0);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
}

TEST_F(Cfs2, HeaderBuiltFromAnFs2002Model) {
  // An FS2002 model: RIFF header, DICT of two entries, BBOX of 36 and ISFT of 34 bytes.
  const std::vector<dict_entry> entries = {{1, 0x0300, 4, std::string(kGuidA)},
                                           {4, 0x0302, 2, std::string(kGuidB)}};
  Bytes m;
  test::riff_header(m, 0, {.size_radius = 4321});
  // The builders return where each section starts, and the readers below are given these offsets.
  const size_t dict_at = test::dict_section(m, entries);
  const size_t bbox_at = test::bbox(m, std::vector<uint8_t>(36, 1));
  const size_t isft_at = test::isft(m, "MakeMDL - gmax exporter for FS2002");
  test::bgls(m, Bytes().zeros(1000));
  test::riff_close(m);
  const std::string path = Write(m);
  MDL_FILE_HEADER riff;
  MDL_DICT_REC dict;
  MDL_BBOX_REC box;
  MDL_ISFT_REC sft;
  Get_MDL_FILE_HEADER(path, riff, 0);
  Get_MDL_DICT_REC(path, dict, int32_t(dict_at));
  Get_MDL_BBOX_REC(path, box, int32_t(bbox_at));
  Get_MDL_ISFT_REC(path, sft, int32_t(isft_at));
  MDL_CFS2_HEADER h;
  Get_MDL_FILE_CFS2_HEADER(riff, dict, box, sft, h);

  const int32_t dict_data = 4 + 2 * 28;
  // Each section counts with its 8-byte head: 64 for the DICT, 44 for the BBOX, 42 for the ISFT,
  // and a fixed 52 on top, 202 in all. This is taken off the RIFF length, which is the file size
  // less 8, to give reserved2.
  const int32_t sections = (8 + 56) + (8 + 36) + (8 + 34) + 52;
  cfs2_fields f;
  // With two entries dict_data is 60, so reserved1 is 0x1000309C. The value of params_length is
  // the offset of the second entry, 0x0302, with nothing added.
  f.mdlh = {.reserved1 = 0x10000000 + dict_data + 0x3060,
            .reserved2 = int32_t(m.size()) - 8 - sections,
            .size_radius = 4321,
            .reserved3 = 0,
            .reserved4 = 0x10003060,
            .params_length = 0x0302,
            .product_code = "CFS2",
            .build_number = 5000};
  Bytes want;
  test::cfs2_header(want, f, entries);
  const std::string out = Write(Bytes().zeros(want.size()));
  Put_MDL_CFS2_HEADER(out, h, 0);
  EXPECT_EQ(test::ReadFileBytes(out), want.data());
  EXPECT_EQ(MDL_CFS2_HEADER_Length(h), int32_t(want.size()));

  // Without the sections: no entries, DICT_offset 4, the smallest parameter block, and a code
  // length from which no head of an absent section is taken.
  MDL_DICT_REC none{};
  MDL_BBOX_REC zero_box{};
  MDL_ISFT_REC zero_isft{};
  // The same h is used again, so its two entries from the first call must disappear.
  Get_MDL_FILE_CFS2_HEADER(riff, none, zero_box, zero_isft, h);
  EXPECT_EQ(h.DICT.DICT_offset, 4);
  EXPECT_TRUE(h.DICT.entry.empty());
  EXPECT_EQ(h.MDL2.params_length, 152);
  EXPECT_EQ(h.MDL2.reserved1, 0x10000000 + 4 + 0x3060);
  EXPECT_EQ(h.MDL2.reserved2, riff.RIFF_length - 52);
  // An empty DICT section that the model does have still takes its head.
  New_MDL_DICT_REC(none);
  // New_MDL_DICT_REC turns the zeroed record into a section that is present but empty. The entry
  // count stays zero, and the code length shrinks by exactly the 8 bytes of the head.
  Get_MDL_FILE_CFS2_HEADER(riff, none, zero_box, zero_isft, h);
  EXPECT_EQ(h.DICT.DICT_offset, 4);
  EXPECT_EQ(h.MDL2.reserved2, riff.RIFF_length - (8 + 52));
}

TEST_F(Cfs2, TemplateJumperPatchesFixedOffsets) {
  const int32_t s = 0x6000;
  Bytes b;
  b.fill(size_t(s), 0xEE);
  const std::string path = Write(b);
  ASSERT_TRUE(Set_MDL_CFS2_HEADER_JUMPER(path, 0x4100));
  EXPECT_EQ(FSize(path), s);  // nothing written past the end
  // Each pair is an offset and the 32-bit value expected there. Many values depend on the file
  // size: with s at 0x6000, s - 0x2000 is 0x4000, and the last pair puts 0x4060 at 0x4048. The
  // second argument of the call shows only at 0x0228, as 0x4100 - 0x3000 = 0x1100.
  const std::pair<int32_t, int32_t> want[] = {
      {0x00E0, 0x39BE1918}, {0x00F8, s - 0x2000}, {0x0128, s},          {0x0154, 0x48},
      {0x0160, s - 0x2000}, {0x0178, s - 0x1000}, {0x0200, 0xB8},       {0x0228, 0x4100 - 0x3000},
      {0x0230, s - 0x5000}, {0x0254, s - 0x2000}, {0x025C, s - 0x2000}, {0x027C, s - 0x1000},
      {0x0284, s - 0x1000}, {0x2074, 0x39BE1918}, {0x209C, 0x20B0},
      {s - 0x2000 + 0x48, s - 0x2000 + 0x60},
  };
  // The expected image is the filler with the values laid over it, lowest byte first. Comparing
  // the whole file also catches a write at an offset not in the list.
  std::vector<uint8_t> expect = b.data();
  for (const auto& [at, value] : want)
    for (int i = 0; i < 4; ++i) expect[size_t(at + i)] = uint8_t(uint32_t(value) >> (8 * i));
  EXPECT_EQ(test::ReadFileBytes(path), expect);

  // A file too small to be built from the template is left alone.
  const std::string small = Write(Bytes().fill(0x1000, 0x11));
  // At 0x1000 bytes an offset such as 0x2074 lies past the end and s - 0x2000 is negative, so the
  // call must return false before it writes anything.
  EXPECT_FALSE(Set_MDL_CFS2_HEADER_JUMPER(small, 0x4100));
  EXPECT_EQ(test::ReadFileBytes(small), Bytes().fill(0x1000, 0x11).data());
  EXPECT_FALSE(Set_MDL_CFS2_HEADER_JUMPER(dir.file("MISSING.MD2"), 0));
}

TEST_F(Cfs2, MaterialShineFromTheIni) {
  // This is a reference to the global settings, not a copy, so the values set here reach the
  // function under test and stay until TearDown resets them.
  mdl_ini_rec& ini = mdl_ini();
  ini.specular_r = 0.1f, ini.specular_g = 0.2f, ini.specular_b = 0.3f, ini.specular_a = 0.4f;
  ini.emissive_r = 0.5f, ini.emissive_g = 0.6f, ini.emissive_b = 0.7f, ini.emissive_a = 0.8f;
  ini.power = 9;
  BGL_MATERIAL_LIST list;
  list.material_list.resize(2);
  // These two marks belong to fields the function must leave alone; they are checked again at the
  // end.
  list.material_list[1].diffuse_r = 0.25f;
  list.material_list[1].ambient_a = 0.75f;
  list.count = 2;
  Set_BGL_MATERIAL_LIST(list);
  for (const material_rec& m : list.material_list) {
    EXPECT_EQ(m.specular_r, 0.1f);
    EXPECT_EQ(m.specular_a, 0.4f);
    EXPECT_EQ(m.emissive_g, 0.6f);
    EXPECT_EQ(m.emissive_a, 0.8f);
    EXPECT_EQ(m.power, 9.0f);
  }
  EXPECT_EQ(list.material_list[1].diffuse_r, 0.25f);
  EXPECT_EQ(list.material_list[1].ambient_a, 0.75f);
}

TEST_F(Cfs2, ReflectiveCopyOfTheTextureList) {
  const BGL_TEXTURE_LIST list = Textures({{1, "A.BMP"}, {2, "B.BMP"}, {1, "C.BMP"}});
  BGL_TEXTURE_LIST copy;
  Ref_BGL_TEXTURE_LIST(list, copy);
  ASSERT_EQ(copy.count, 5);
  ASSERT_EQ(copy.texture_list.size(), 5u);
  // Each entry of category 1 is followed by a second one with the same name and category 0x200.
  // Category 2 is not doubled, so three entries become five.
  const int32_t cats[] = {1, 0x200, 2, 1, 0x200};
  const char* names[] = {"A.BMP", "A.BMP", "B.BMP", "C.BMP", "C.BMP"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(copy.texture_list[i].cat, cats[i]) << i;
    EXPECT_STREQ(copy.texture_list[i].tname.data(), names[i]) << i;
  }
  // The growth is given in bytes: two added entries of 80 bytes each.
  EXPECT_EQ(BGL_TEXTURE_LIST_Extend(list, copy), 160);
  // The index given counts from 1 and the result from 0: A at 1 gives 1 and C at 3 gives 4, the
  // places of their 0x200 copies. Both 0 and 4 lie outside the three entries and give 0.
  const std::pair<u16, u16> index[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 0}};
  for (const auto& [i, j] : index)
    EXPECT_EQ(BGL_TEXTURE_LIST_Reflective_Index(list, copy, i), j) << i;

  BGL_TEXTURE_LIST bak;
  // The plain copy adds no reflective entries, so its growth is 0.
  Bak_BGL_TEXTURE_LIST(list, bak);
  EXPECT_EQ(bak.count, 3);
  ASSERT_EQ(bak.texture_list.size(), 3u);
  EXPECT_EQ(ToBytes(bak.texture_list[2]), ToBytes(list.texture_list[2]));
  EXPECT_EQ(BGL_TEXTURE_LIST_Extend(list, bak), 0);
  Free_BGL_TEXTURE_LIST(copy);
  EXPECT_TRUE(copy.texture_list.empty());
}

TEST_F(Cfs2, ReflectiveCopyStopsAtTheListCapacity) {
  struct Case {
    size_t size;       // entries, all of category 1
    size_t copy_size;  // entries of the extended copy
  } cases[] = {{16380, 16382}, {16381, 16382}, {16382, 16382}};
  // The copy holds at most 16382 entries. From 16380 there is room for two added ones, from 16381
  // for one, and a full list is copied as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    BGL_TEXTURE_LIST list;
    list.texture_list.assign(c.size, texture_rec{.cat = 1});
    list.count = u16(c.size);
    BGL_TEXTURE_LIST copy;
    Ref_BGL_TEXTURE_LIST(list, copy);
    EXPECT_EQ(copy.texture_list.size(), c.copy_size);
    EXPECT_EQ(copy.count, c.copy_size);
    // Room is used from the front: the first entry gets its copy at index 1 as long as there is
    // any space, and later entries go without.
    EXPECT_EQ(copy.texture_list[1].cat, c.copy_size > c.size ? 0x200 : 1);
    EXPECT_EQ(BGL_TEXTURE_LIST_Extend(list, copy), int32_t(80 * (c.copy_size - c.size)));
  }
}

}  // namespace
}  // namespace zarc
