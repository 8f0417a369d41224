// /b on a scenery library: one raw object per library object and their list file; /p: a
// library packed from such a list; the round trip between the two.
#include <gtest/gtest.h>

#include "bgl/BGLStr.h"
#include "convert/BGLOutp.h"
#include "convert/BGLScenery.h"
#include "convert/OutputFixture.h"
#include "sca/BGLLib.h"

namespace zarc::test {
namespace {

LibraryObject Object(std::array<uint32_t, 4> guid, std::string title, size_t code_bytes,
                     uint16_t colour = 0x00F0) {
  LibraryObject o;
  o.guid = guid;
  o.power = 12;
  o.object_size = 100;
  o.object_scale = 65536;
  o.object_type = 1;
  o.title = std::move(title);
  color16(o.code, 0x52, colour);
  while (o.code.size() + 2 < code_bytes) noop(o.code);
  bgl_return(o.code);
  return o;
}

// The list line the extraction writes, composed independently: GUID parts, power, size,
// scale and type in their columns, the title in 48, then (after a blank when the title fills
// its column) the path.
std::string ListLine(const LibraryObject& o, const std::string& path) {
  char buf[160];
  std::string s;
  for (uint32_t g : o.guid) {
    std::snprintf(buf, sizeof buf, "%08X  ", g);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "%-8d  %-8d  %-10d  %-8d  %-48s", int(o.power), o.object_size,
                o.object_scale, o.object_type, o.title.c_str());
  s += buf;
  if (s.back() != ' ') s += ' ';
  return s + path;
}

class Extraction : public OutputFixture {};

TEST_F(Extraction, EveryObjectIntoItsOwnRawFileListedWithItsHeader) {
  const std::vector<LibraryObject> objects = {
      Object({0x11111111, 0x22222222, 0x33333333, 0x44444444}, "MAST", 40),
      Object({0x55555555, 0x66666666, 0x77777777, 0x88888888}, "BIG OAK TREE", 60),
      Object({0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC}, std::string(48, 'T'), 20),
  };
  const LibraryFile lib = SceneryLibrary(objects);
  Put("TREES.BGL", lib.bytes);
  const RunResult r = RunZarc({"/b", Path("TREES.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(option2_st1));

  const auto lines = SplitLines(ReadFileText(Path("TREES.BLL")));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[BGL_LIBRARY_LIST]");
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string name = "TREES_00" + std::to_string(i + 1) + ".BGL";
    EXPECT_EQ(lines[i + 1], ListLine(objects[i], UpperCase(Path(name))));
    const Bytes raw = Read(name);
    ASSERT_EQ(raw.size(), objects[i].code.size() + 4);
    EXPECT_EQ(S32(raw, 0), int32_t(objects[i].code.size()) - 2);
    EXPECT_EQ(raw.slice(4, objects[i].code.size()), objects[i].code.data());
    // Each is a raw object to the program, its code from offset 4 to its end.
    const mdl_registers regs = Identify(Path(name), true);
    EXPECT_EQ(regs.BGL_start, 4);
    EXPECT_EQ(regs.BGL_end, int32_t(raw.size()));
  }
  // The long title runs into the path but for the blank that the list puts between them.
  EXPECT_NE(lines[3].find(std::string(48, 'T') + " /"), std::string::npos) << lines[3];
}

TEST_F(Extraction, LibraryPastTheOld256ObjectsIsExtractedWhole) {
  std::vector<LibraryObject> objects;
  for (uint32_t i = 0; i < 1300; ++i)
    objects.push_back(Object({0x1000 + i, 2, 3, 4}, "TREE" + std::to_string(i + 1), 8));
  Put("TREE.BGL", SceneryLibrary(objects).bytes);
  const RunResult r = RunZarc({"/b", Path("TREE.BGL")});
  ASSERT_EQ(r.status, 0);
  const auto lines = SplitLines(ReadFileText(Path("TREE.BLL")));
  ASSERT_EQ(lines.size(), 1301u);
  // The numbered names take more digits past 999.
  for (const char* name : {"TREE_001.BGL", "TREE_999.BGL", "TREE_1000.BGL", "TREE_1300.BGL"})
    EXPECT_TRUE(Exists(name)) << name;
  EXPECT_NE(lines[1300].find("TREE1300"), std::string::npos);
  EXPECT_EQ(Read("TREE_1300.BGL").slice(4, 8), objects[1299].code.data());
}

TEST_F(Extraction, NumberedNamesNeverFallOnTheInput) {
  // Extracted under the name TREE.BGL, the objects of TREE_300.BGL are numbered TREE_001 ...,
  // and the 300th would be the input itself.
  std::vector<LibraryObject> objects;
  for (uint32_t i = 0; i < 300; ++i) objects.push_back(Object({0x1000 + i, 2, 3, 4}, "T", 8));
  const Bytes lib = SceneryLibrary(objects).bytes;
  Put("TREE_300.BGL", lib);
  const RunResult r = RunZarc({"/b", Path("TREE_300.BGL"), Path("TREE.BGL")});
  EXPECT_TRUE(r.has_line(Disabled(option2_st1))) << r.console;
  EXPECT_EQ(Read("TREE_300.BGL").data(), lib.data());
  EXPECT_FALSE(Exists("TREE_001.BGL"));
}

TEST_F(Extraction, ObjectWithoutCodeIsLeftOutWithALine) {
  const std::vector<LibraryObject> objects = {Object({1, 2, 3, 4}, "A", 8),
                                              Object({5, 6, 7, 8}, "B", 8)};
  const LibraryFile lib = SceneryLibrary(objects);
  Records("LIB.BGL", lib.bytes);  // the scan lists the objects
  ASSERT_EQ(bgl_Library().size(), 2u);
  bgl_Library()[0].FLH.bgl_code_length = 0;
  Put("LIB.BGL", lib.bytes);
  zarc::Run().MdlPath = Path("LIB.BGL");
  zarc::Run().BgxPath = Path("LIB.BGL");
  zarc::Run().BllPath = Path("LIB.BLL");
  console_.Clear();
  OBJECT_BGX_Output();
  CloseAllFiles();
  EXPECT_EQ(Console(), Path("LIB.BGL") + " Library000000 holds no usable BGL code (start 0x" +
                           Hex(lib.code_at[0]) + ", end 0x" + Hex(lib.code_at[0]) + ").\n");
  EXPECT_FALSE(Exists("LIB_001.BGL"));
  EXPECT_EQ(Read("LIB_002.BGL").slice(4, 8), objects[1].code.data());
  EXPECT_EQ(SplitLines(ReadFileText(Path("LIB.BLL"))).size(), 2u);
}

TEST_F(Extraction, NoLibraryObjectsWriteNothing) {
  // The only header is too short to be one: the scan lists no object.
  LibraryFile lib = SceneryLibrary({Object({1, 2, 3, 4}, "A", 8)});
  lib.bytes.put_s32(size_t(lib.header_at[0]) + 17, 12);
  Put("LIB.BGL", lib.bytes);
  const RunResult r = RunZarc({"/b", Path("LIB.BGL")});
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(Exists("LIB.BLL"));
  EXPECT_FALSE(Exists("LIB_001.BGL"));
}

// ---- The list file -------------------------------------------------------------------------------

class ListFile : public OutputFixture {};

TEST_F(ListFile, TitlesWithBlanksReadBackWhole) {
  const std::string text =
      "[BGL_LIBRARY_LIST]\r\n"
      "00000001  00000002  00000003  00000004  12  100  65536  1  OAK  /A/OAK.BGL\n"
      "00000001 00000002 00000003 00000004 12 100 65536 1   BIG   OLD\tOAK   /A/BIG.BGL\n"
      "00000001  00000002  00000003  00000004  12  100  65536  1  /A/NONE.BGL\n"
      "\n"
      "00000001  00000002  00000003  00000004  12  100  65536  /A/SHORT.BGL\n"
      "   \n";
  env.dir().write_text("L.BLL", text);
  std::vector<Library_list_line> lines;
  console_.Clear();
  ASSERT_TRUE(Get_Library_list_file(Path("L.BLL"), lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].title, "OAK");
  EXPECT_EQ(lines[0].path, "/A/OAK.BGL");
  EXPECT_EQ(lines[0].id[3], "00000004");
  EXPECT_EQ(lines[0].scale, "65536");
  EXPECT_EQ(lines[1].title, "BIG OLD OAK");
  EXPECT_EQ(lines[1].path, "/A/BIG.BGL");
  EXPECT_EQ(lines[2].title, "");
  EXPECT_EQ(lines[2].path, "/A/NONE.BGL");
  EXPECT_EQ(Console(), Path("L.BLL") + " line 6 holds fewer than nine fields.\n");
  EXPECT_EQ(Library_list_files(Path("L.BLL")),
            (std::vector<std::string>{"/A/OAK.BGL", "/A/BIG.BGL", "/A/NONE.BGL"}));
}

TEST_F(ListFile, TitleWithLineEndsStaysOnItsLine) {
  const std::string line = Library_list_text("1 2 3 4 5 6 7 8 TWO\r\nLINES\x1A  ", "P.BGL");
  EXPECT_EQ(line, "1 2 3 4 5 6 7 8 TWO  LINES   P.BGL");
  EXPECT_EQ(Library_list_text("1 2 3 4 5 6 7 8 FULL", "P.BGL"), "1 2 3 4 5 6 7 8 FULL P.BGL");
}

TEST_F(ListFile, WithoutItsTitleLineTheObjectsStartAtLineOne) {
  env.dir().write_text("L.BLL", "1 2 3 4 5 6 7 8 T P1\n1 2 3 4 5 6 7 8 T P2\n");
  std::vector<Library_list_line> lines;
  ASSERT_TRUE(Get_Library_list_file(Path("L.BLL"), lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].path, "P1");
  EXPECT_EQ(lines[1].line, 2u);
  EXPECT_FALSE(Get_Library_list_file(Path("NONE.BLL"), lines));
}

// ---- Packing --------------------------------------------------------------------------------

class Packing : public OutputFixture {
 protected:
  void RawFile(std::string_view name, const Bytes& code) { Put(name, RawSceneryObject(code).bytes); }
};

Bytes Code(size_t n) {
  Bytes b;
  while (b.size() + 2 < n) noop(b);
  bgl_return(b);
  return b;
}

TEST_F(Packing, TwoObjectsAtTheOffsetsTheirLengthsGive) {
  // Header lengths 50 and 60 (titles of 9 and 19 characters), code lengths 100 and 200.
  RawFile("A.BGL", Code(100));
  RawFile("B.BGL", Code(200));
  env.dir().write_text(
      "L.BLL", "[BGL_LIBRARY_LIST]\n"
               "0000000A  00000020  00000003  00000004  12  100  65536  1  NINE_CHAR  " +
                   Path("A.BGL") + "\n" +
                   "00000009  00000030  00000005  00000006  35  7  -2  2  NINETEEN_CHARACTERS  " +
                   Path("B.BGL") + "\n");
  const RunResult r = RunZarc({"/p", Path("L.BLL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("add NINE_CHAR..."));
  EXPECT_TRUE(r.has_line("add NINETEEN_CHARACTERS..."));

  const Bytes out = Read("L.BGK");
  ASSERT_EQ(out.size(), 212u + 50 + 100 + 60 + 200);
  EXPECT_EQ(S32(out, 58), 0);    // no object data
  EXPECT_EQ(S32(out, 62), 168);  // the library index
  EXPECT_EQ(S32(out, 6), 0);     // south and west bounds
  EXPECT_EQ(S32(out, 14), 0);
  // The smallest id1 (9, of the second object) and the smallest id2 (0x20, of the first).
  EXPECT_EQ(out.slice(86, 8), (std::vector<uint8_t>{9, 0, 0, 0, 0x20, 0, 0, 0}));
  EXPECT_EQ(out.slice(94, 8), (std::vector<uint8_t>{0x0A, 0, 0, 0, 0x30, 0, 0, 0}));
  std::string name = ZarcProductLine();
  name[39] = '\n';
  EXPECT_EQ(Text(out, 128, 40), name);
  EXPECT_EQ(S32(out, 168), 44);
  EXPECT_EQ(S32(out, 172), 0x0A);  // the index holds each object's GUID
  EXPECT_EQ(S32(out, 188), 194);
  EXPECT_EQ(S32(out, 192), 9);
  EXPECT_EQ(S32(out, 208), 0);
  // The first header, then its code; the second header after it.
  EXPECT_EQ(S32(out, 212), 0x0A);
  EXPECT_EQ(out[212 + 16], 12);
  EXPECT_EQ(S32(out, 212 + 17), 50);
  EXPECT_EQ(S32(out, 212 + 21), 100);
  EXPECT_EQ(S32(out, 212 + 29), 65536);
  EXPECT_EQ(S32(out, 212 + 37), 0);  // object properties
  EXPECT_EQ(Text(out, 212 + 41, 9), "NINE_CHAR");
  EXPECT_EQ(out.slice(262, 100), Code(100).data());
  EXPECT_EQ(S32(out, 362 + 17), 60);
  EXPECT_EQ(S32(out, 362 + 29), -2);
  EXPECT_EQ(Text(out, 362 + 41, 19), "NINETEEN_CHARACTERS");
  EXPECT_EQ(out.slice(422, 200), Code(200).data());

  // The program reads it as a library of these two objects.
  ForgetFile(Path("L.BGK"));
  EXPECT_TRUE(BGL_LIBRARY_Valid(Path("L.BGK")));
  const mdl_registers regs = Identify(Path("L.BGK"), true);
  EXPECT_EQ(regs.BGL_end, int32_t(out.size()));
  const std::vector<Record> records = Records("L.BGK", out);
  std::vector<int32_t> headers;
  for (const Record& rec : records)
    if (rec.name == "FE_LIBRARY_HEADER") headers.push_back(rec.pos);
  EXPECT_EQ(headers, (std::vector<int32_t>{212, 362}));
  EXPECT_EQ(BGL_count().UNKNOWN_count + BGL_count().INVALID_count, 0);
}

TEST_F(Packing, MissingFilesAndShortLinesAreReportedAndLeftOut) {
  RawFile("A.BGL", Code(10));
  env.dir().write_text("L.BLL", "[BGL_LIBRARY_LIST]\n"
                                "1 2 3 4 5 6 7 8 GONE " + Path("GONE.BGL") + "\n" +
                                "1 2 3 4 5 6 7 " + Path("A.BGL") + "\n" +
                                "00000000 2 3 4 5 6 7 8 AB " + Path("A.BGL") + "\n" +
                                "1 2 3 4 5 6 7 8 \x1b[2J \x1b]0;X\x07.BGL\n");
  const RunResult r = RunZarc({"/p", Path("L.BLL")});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line(Path("GONE.BGL") + " not found.")) << r.console;
  EXPECT_TRUE(r.has_line(UpperCase(Path("L.BLL")) + " line 3 holds fewer than nine fields."));
  EXPECT_TRUE(r.has_line("add AB..."));
  // Control characters of the list never reach the console as they stand.
  EXPECT_TRUE(r.has_line(".]0;X..BGL not found.")) << r.console;
  const Bytes out = Read("L.BGK");
  ASSERT_EQ(out.size(), 168u + 20 + 4 + 43 + 10);
  // A GUID whose first part is zero is made from the title.
  EXPECT_EQ(Text(out, 172, 16), "AB              ");
  EXPECT_EQ(Text(out, 192, 16), "AB              ");
}

TEST_F(Packing, NothingToPackWritesNoLibrary) {
  env.dir().write_text("L.BLL", "[BGL_LIBRARY_LIST]\n");
  RunResult r = RunZarc({"/p", Path("L.BLL")});
  EXPECT_TRUE(r.has_line(UpperCase(Path("L.BLL")) + " names no scenery file to pack."));
  EXPECT_FALSE(Exists("L.BGK"));
  // A listed file without code is left out like a missing one.
  Put("E.BGL", Bytes().zeros(200));
  env.dir().write_text("L.BLL", "1 2 3 4 5 6 7 8 E " + Path("E.BGL") + "\n");
  r = RunZarc({"/p", Path("L.BLL")});
  EXPECT_TRUE(r.has_line(Path("E.BGL") + " holds no usable BGL code (start 0x00, end 0xC6)."))
      << r.console;
  EXPECT_FALSE(Exists("L.BGK"));
}

// ---- Round trip ------------------------------------------------------------------------------

class LibraryRoundTrip : public OutputFixture {
 protected:
  // Extracts the library and packs its list again; the packed library's bytes.
  Bytes ExtractAndPack(const Bytes& library) {
    Put("LIB.BGL", library);
    RunResult r = RunZarc({"/b", Path("LIB.BGL")});
    EXPECT_EQ(r.status, 0) << r.console;
    r = RunZarc({"/p", Path("LIB.BLL")});
    EXPECT_EQ(r.status, 0) << r.console;
    return Read("LIB.BGK");
  }
};

TEST_F(LibraryRoundTrip, ExtractedAndPackedAgainGivesTheSameObjects) {
  const std::vector<LibraryObject> objects = {
      Object({0x11111111, 0x82222222, 0x33333333, 0x44444444}, "MAST", 40),
      Object({0x05555555, 0x66666666, 0x77777777, 0x88888888}, "BIG OAK TREE", 60, 0x1234),
      Object({0x99999999, 0x0AAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC}, std::string(48, 'T'), 22),
  };
  const LibraryFile lib = SceneryLibrary(objects);
  const Bytes packed = ExtractAndPack(lib.bytes);
  // The builder lays libraries out as the program packs them: the same bytes from the index
  // on, and the same library bounds.
  ASSERT_EQ(packed.size(), lib.bytes.size());
  EXPECT_EQ(packed.slice(168, packed.size() - 168), lib.bytes.slice(168, lib.bytes.size() - 168));
  EXPECT_EQ(packed.slice(86, 16), lib.bytes.slice(86, 16));
  EXPECT_EQ(packed.slice(58, 8), lib.bytes.slice(58, 8));
}

TEST_F(LibraryRoundTrip, LibraryOfThirteenHundredObjects) {
  std::vector<LibraryObject> objects;
  for (uint32_t i = 0; i < 1300; ++i)
    objects.push_back(Object({0x1000 + i, 0x9000 - i, i, 4}, "TREE " + std::to_string(i + 1),
                             8 + 2 * (i % 5), uint16_t(i)));
  const LibraryFile lib = SceneryLibrary(objects);
  const Bytes packed = ExtractAndPack(lib.bytes);
  ASSERT_EQ(packed.size(), lib.bytes.size());
  EXPECT_EQ(packed.slice(168, packed.size() - 168), lib.bytes.slice(168, lib.bytes.size() - 168));
  EXPECT_EQ(packed.slice(86, 16), lib.bytes.slice(86, 16));
}

}  // namespace
}  // namespace zarc::test
