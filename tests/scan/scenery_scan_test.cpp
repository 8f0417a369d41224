// The walk over scenery files: the file header, latitude band, area headers, marker blocks,
// library headers, and the Scenery Assembler files of the shared real data.
#include <gtest/gtest.h>

#include "bgl/BGLFS60.h"
#include "builder/Classic.h"
#include "builder/ScanModels.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// Each test lets a fixture builder or a real file supply the scenery bytes, has ScanIdentified
// write and walk them, and then compares the log lines with the positions the bytes dictate.
// Synthetic models carry named positions, so an expectation reads m["return"] instead of a bare
// number, while real files are checked against fixed offsets. After the walk the tests also read
// state that it leaves in the run, such as record counts, the object and library flags, the
// library list and the scale. Tests that need real files skip themselves when RealData finds none.
class SceneryScan : public ScanFixture {};

// The list is the whole body in order, so a stray or absent line fails as surely as a misplaced
// one. Its first label sits on the IFIN1 record, its second on the return behind the smoothing
// record, its third on the marker block. The smoothing record is expected one level deeper because
// it lies between the IFIN1 and that return.
TEST_F(SceneryScan, AreaHeaderAndMarkersLogLineForLine) {
  ScanModel m = SceneryMarkerModel();
  std::vector<std::string> log = ScanIdentified("AREA.BGL", m.bytes);
  const int32_t markers = m["markers"];
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "FILE_HEADER", 0),
                                       Op(0, "FE_LATBAND_REL", 160),
                                       "Object000000",
                                       Op(0, "FE_LARGE_HEADER", 170),
                                       Op(0, "BGL_ADDACT (0x74)", m["layer_call"]),
                                       Op(0, "BGL_JUMP32 (0x88)", m["jump32"]),
                                       bgl_Label(m["ifin1"]),
                                       Op(0, "BGL_IFIN1 (0x24)", m["ifin1"]),
                                       Op(1, "OBSOLETE (0x81)", m["smoothing"]),
                                       bgl_Label(m["return"]),
                                       Op(0, "BGL_RETURN (0x22)", m["return"]),
                                       "",
                                       bgl_Label(markers),  // the jump to the next header
                                       Op(0, "INNER_MARKER", markers + 22),
                                       Op(0, "MIDDLE_MARKER", markers + 33),
                                       Op(0, "OUTER_MARKER", markers + 44),
                                       Op(0, "INNER_MARKER", markers + 55),
                                       Op(0, "MIDDLE_MARKER", markers + 66),
                                       Op(0, "OUTER_MARKER", markers + 77),
                                       Op(0, "BGL_EOF (0x00)", m["eof"]),
                                   }));
  EXPECT_TRUE(zarc::Run().BglObject);
  EXPECT_FALSE(zarc::Run().BglLibrary);
  // Only the area header adds to this count; the six marker lines do not.
  EXPECT_EQ(BGL_count().FRH_count, 1);
}

TEST_F(SceneryScan, AreaHeaderFormsAndTheHeaderThatFollowsThem) {
  // Code 5 keeps its data offset in 16 bits and is 12 bytes long; a higher code keeps it in
  // 32 bits and is 14 bytes long. The offset says where the next header starts.
  for (uint8_t code : {uint8_t(5), uint8_t(0x0C)}) {
    SCOPED_TRACE(int(code));
    // The two lengths differ by the width of the offset field alone: 10 bytes come before it, so
    // 10 + 2 = 12 for code 5 and 10 + 4 = 14 for code 0x0C.
    const int32_t length = code > 5 ? 14 : 12;
    Bytes area;
    noop(area);
    bgl_return(area);
    ModelFile f = SceneryFile(area, kScasmProduct, code);
    // Every position expected below is built on this start, 182 for code 5 and 184 for code 0x0C,
    // so the test stops here if the builder placed the code elsewhere.
    ASSERT_EQ(f.code_start, 170 + length);
    const int32_t second = f.code_end;
    // These are the 10 bytes both forms share: the code, two 32-bit values and one byte. The
    // offset that follows counts from the header's own start, so length + 2 covers the header and
    // its single two-byte NOOP: 14 for code 5, 16 for code 0x0C.
    f.bytes.u8(code).s32(0).s32(0).u8(0x23);
    if (code > 5) {
      f.bytes.s32(length + 2);  // its data ends where the file ends: an area, not markers
    } else {
      f.bytes.u16(uint16_t(length + 2));
    }
    noop(f.bytes);
    std::vector<std::string> log = ScanIdentified("FORMS.BGL", f.bytes);
    EXPECT_TRUE(SameLines(Body(log), {
                                         Op(0, "FILE_HEADER", 0),
                                         Op(0, "FE_LATBAND_REL", 160),
                                         "Object000000",
                                         Op(0, "FE_LARGE_HEADER", 170),
                                         Op(0, "BGL_NOOP (0x02)", 170 + length),
                                         Op(0, "BGL_RETURN (0x22)", 172 + length),
                                         "",
                                         "Object000001",
                                         Op(0, "FE_LARGE_HEADER", second),
                                         Op(0, "BGL_NOOP (0x02)", second + length),
                                     }));
    // One header comes from SceneryFile and one was appended by hand; both forms must add to the
    // same count.
    EXPECT_EQ(BGL_count().FRH_count, 2);
  }
}

// Both objects have the same shape, a jump over a colour to a return, but only the second return
// carries a label in the log. Labels therefore belong to one library object and must not leak into
// the next.
TEST_F(SceneryScan, LibraryObjectsLogLineForLine) {
  ScanModel m = SceneryLibraryModel();
  std::vector<std::string> log = ScanIdentified("LIB.BGL", m.bytes);
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "FILE_HEADER", 0),
                                       Op(0, "FE_LIBRARY_INDEX", 168),
                                       ";Library000000",
                                       Op(0, "FE_LIBRARY_HEADER", m["header1"]),
                                       Op(0, "BGL_JUMP (0x0D)", m["jump1"]),
                                       "",
                                       Op(0, "BGL_NEW_SCOLOR (0x52)", m["color1"]),
                                       Op(0, "BGL_RETURN (0x22)", m["return1"]),
                                       "",
                                       ";Library000001",
                                       Op(0, "FE_LIBRARY_HEADER", m["header2"]),
                                       Op(0, "BGL_JUMP (0x0D)", m["jump2"]),
                                       "",
                                       // the first object's jump here is forgotten
                                       Op(0, "BGL_NEW_SCOLOR (0x52)", m["color2"]),
                                       bgl_Label(m["return2"]),
                                       Op(0, "BGL_RETURN (0x22)", m["return2"]),
                                       "",
                                   }));
  // The console names each library header once, in file order and with the same numbering as the
  // log.
  EXPECT_EQ(Console(), "Library000000 found at 0x" + Hex(m["header1"]) + "\n" +
                           "Library000001 found at 0x" + Hex(m["header2"]) + "\n");
  EXPECT_TRUE(zarc::Run().BglLibrary);
  // The size is asserted first because the next checks index the second entry.
  ASSERT_EQ(bgl_Library().size(), 2u);
  EXPECT_EQ(bgl_Library()[1].FPos, m["header2"]);
  EXPECT_EQ(bgl_Library()[1].Path, "");
  EXPECT_EQ(BGL_SCALE().super_scale, 16);  // from the object scale 65536
}

TEST_F(SceneryScan, LibraryHeaderThatWouldNotMoveTheWalkIsInvalid) {
  ScanModel m = SceneryLibraryModel();
  Bytes bytes = m.bytes;
  // The length field lies 17 bytes into the header. Only this field of the first header is
  // changed, so the rest of the file is still the valid model.
  bytes.put_u32(size_t(m["header1"]) + 17, 12);  // header_length below the fixed 41 bytes
  std::vector<std::string> body = Body(ScanIdentified("LIB.BGL", bytes));
  ASSERT_GE(body.size(), 3u);
  // The first two body lines are the file header and the library index. In a valid file the third
  // is the ";Library000000" line; here the invalid line takes its place, so a rejected header
  // opens no library object.
  EXPECT_EQ(body[2], Invalid(0, "FE_LIBRARY_HEADER", m["header1"]));
  EXPECT_EQ(BGL_count().FLH_count, 0);
  EXPECT_EQ(BGL_count().INVALID_count, 1);
  // The walk goes on right after the header's 89 bytes.
  ASSERT_GE(body.size(), 4u);
  EXPECT_NE(body[3].find("found at 0x" + Hex(m["header1"] + 89)), std::string::npos) << body[3];
}

TEST_F(SceneryScan, HeaderOnlyFileHasNoCodeToWalk) {
  std::string path = RealData("scenery/YYZ15L.BGL");
  if (path.empty()) GTEST_SKIP() << "no real data";
  Bytes b;
  b.append(ReadFileBytes(path));
  std::vector<std::string> log = ScanIdentified("YYZ15L.BGL", b);
  EXPECT_TRUE(SameLines(Body(log), {Op(0, "FILE_HEADER", 0)}));
  // A walk that ran on past the file header would read other bytes as opcodes, which would show up
  // here.
  EXPECT_EQ(BGL_count().UNKNOWN_count, 0);
}

struct RealScenery {
  // Positions are file offsets, and each list is in file order. The entries can be checked against
  // each other: the runway record spans 0xC6 to 0x114 in the first file and 0xC2 to 0x110 in the
  // second, 78 bytes both times. The last label of each file lies two bytes past its return, 0x118
  // + 2 = 0x11A, where no record is listed.
  const char* file;
  std::vector<std::pair<const char*, int32_t>> records;  // log name, position
  std::vector<int32_t> labels;
};

TEST_F(SceneryScan, SceneryAssemblerFilesShowHeadersAndEveryRecordOfTheirCode) {
  const RealScenery files[] = {
      {"scenery/YYZ05.BGL",
       {{"FILE_HEADER", 0x00}, {"FE_LATBAND_REL", 0xA0}, {"FE_LARGE_HEADER", 0xAA},
        {"BGL_ADDACT (0x74)", 0xB6}, {"BGL_JUMP32 (0x88)", 0xBC}, {"OBSOLETE (0x81)", 0xC2},
        {"BGL_NEW_RUNWAY (0xAA)", 0xC6}, {"OBSOLETE (0x81)", 0x114},
        {"BGL_RETURN (0x22)", 0x118}},
       {0xC2, 0x11A}},
      {"scenery/YYZ06L.BGL",
       {{"FILE_HEADER", 0x00}, {"FE_LATBAND_REL", 0xA0}, {"FE_LARGE_HEADER", 0xAA},
        {"BGL_ADDACT (0x74)", 0xB6}, {"BGL_JUMP32 (0x88)", 0xBC},
        {"BGL_NEW_RUNWAY (0xAA)", 0xC2}, {"BGL_RETURN (0x22)", 0x110}},
       {0xC2, 0x112}},
  };
  for (const RealScenery& f : files) {
    SCOPED_TRACE(f.file);
    std::string path = RealData(f.file);
    // The skip leaves the whole test, not just this round of the loop, so one absent file also
    // drops the files after it.
    if (path.empty()) GTEST_SKIP() << "no real data";
    Bytes b;
    b.append(ReadFileBytes(path));
    std::vector<std::string> body = Body(ScanIdentified("REAL.BGL", b));
    std::vector<std::string> records, labels;
    for (const std::string& line : body) {
      // Labels and records are compared as two separate lists. Each keeps its own order, but where
      // a label stands among the records is not checked here; object names and blank lines fall
      // into neither list.
      if (line.rfind(":L", 0) == 0) {
        labels.push_back(line);
      } else if (line.find("found at") != std::string::npos) {
        records.push_back(line);
      }
    }
    std::vector<std::string> expected_records, expected_labels;
    // Every record is expected at level 0, as neither file's list holds a conditional such as
    // IFIN1.
    for (const auto& [name, pos] : f.records) expected_records.push_back(Op(0, name, pos));
    for (int32_t pos : f.labels) expected_labels.push_back(bgl_Label(pos));
    EXPECT_TRUE(SameLines(records, expected_records));
    // The layer call's target is labelled like every other call's.
    EXPECT_TRUE(SameLines(labels, expected_labels));
    EXPECT_EQ(BGL_count().UNKNOWN_count + BGL_count().INVALID_count, 0);
  }
}

TEST_F(SceneryScan, SourceOutputGetsTheLabelLinesAndTheSummaryInSourceForm) {
  ScanModel m = SceneryMarkerModel();
  zarc::Run().ScaFileOutput = true;
  // The output flag and path must be set before the scan, since the source file is written during
  // the walk. It can be read straight afterwards because the walk closes it.
  zarc::Run().ScaPath = dir_.file("AREA.SCA");
  ScanIdentified("AREA.BGL", m.bytes);
  std::vector<std::string> sca = SplitLines(ReadFileText(dir_.file("AREA.SCA")));
  auto has = [&](const std::string& line) {
    // The match is on whole lines, so the padding in front of a count is part of what is tested.
    return std::find(sca.begin(), sca.end(), line) != sca.end();
  };
  EXPECT_TRUE(has(bgl_Label(m["ifin1"])));
  EXPECT_TRUE(has(bgl_Label(m["markers"])));
  EXPECT_TRUE(has(";    1 LayerCall (0x74) found."));
  EXPECT_TRUE(has(";    1 Area found."));
  // The summary must use the source name LayerCall in place of the log name, not list the record
  // under both.
  EXPECT_FALSE(has(";    1 BGL_ADDACT (0x74) found."));
}

}  // namespace
}  // namespace zarc::test
