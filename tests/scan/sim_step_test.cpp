// Records that the catalogue lacks and the FS98 simulator knows: logged and counted as
// unknown opcodes, stepped over whole by the simulator's lengths, and kept byte for byte in
// the source file.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/Classic.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class SimStep : public ScanFixture {
 protected:
  // The source lines from the comment of the record at pos up to the next statement's.
  std::vector<std::string> SourceOf(int32_t pos) const {
    const std::vector<std::string> sca = SplitLines(ReadFileText(zarc::Run().ScaPath));
    const std::string comment = "found at 0x" + Hex(pos) + " (";
    auto it = std::find_if(sca.begin(), sca.end(), [&](const std::string& l) {
      return l.rfind(";Unknown BGL Opcode", 0) == 0 && l.find(comment) != std::string::npos;
    });
    std::vector<std::string> lines;
    for (; it != sca.end(); ++it) {
      if (!lines.empty() && it->rfind(";Unknown", 0) == 0) break;
      lines.push_back(*it);
    }
    return lines;
  }
};

TEST_F(SimStep, WholeRecordsAreSteppedOverOtherWordsByOneByte) {
  Bytes c;
  c.u16(0x66).u16(0x0040);  // its operand was once read as a shadow record
  noop(c);
  c.u16(0x60).u16(1).zeros(12).u16(0).u16(0).u16(0);  // a face of one vertex: 22 bytes
  noop(c);
  c.u16(0x86).u8(0x02);  // three bytes
  noop(c);
  // One byte further, as before: the simulator never moves past 0x4B and 0x59, 0x57 has a
  // catalogue row (in no opcode set), 0xA0 and 0x0166 have no row in either table.
  const int32_t one_byte = kStart + int32_t(c.size());
  for (uint16_t word : {0x4B, 0x59, 0x57, 0xA0, 0x0166}) {
    c.u16(word);
    noop(c);
  }
  c.u16(0x08);
  noop(c);
  std::vector<std::string> expected = {
      Unknown(0, "66", kStart),
      Op(0, "BGL_NOOP (0x02)", kStart + 4),
      Unknown(0, "60", kStart + 6),
      Op(0, "BGL_NOOP (0x02)", kStart + 28),
      Unknown(0, "86", kStart + 30),
      Op(0, "BGL_NOOP (0x02)", kStart + 33),
  };
  for (int32_t p = one_byte; const char* hex : {"4B", "59", "57", "A0", "0166"}) {
    expected.push_back(Unknown(0, hex, p));
    // The byte after the word (0x00, or 0x01 for 0x0166) starts a word of its own.
    expected.push_back(Unknown(0, hex == std::string("0166") ? "0201" : "0200", p + 1));
    expected.push_back(Op(0, "BGL_NOOP (0x02)", p + 2));
    p += 4;
  }
  expected.push_back(Unknown(0, "08", one_byte + 20));
  expected.push_back(Op(0, "BGL_NOOP (0x02)", one_byte + 22));
  EXPECT_TRUE(SameLines(ScanCodeAs(c, fs_FS98, ds_stock), expected));
  EXPECT_EQ(BGL_count().UNKNOWN_count, 14);
  EXPECT_EQ(BGL_count().SVPOS_count, 0);
  EXPECT_EQ(BGL_count().NOOP_count, 9);
}

TEST_F(SimStep, ARecordLongerThanTheCodeEndsTheWalk) {
  struct Case {
    const char* what;
    Bytes record;
  };
  const Case cases[] = {
      {"a face of 65535 vertices", Bytes{}.u16(0x60).u16(0xFFFF).zeros(4)},
      {"a grid of 65536 x 65536 vertices", Bytes{}.u16(0x15).u16(0xFFFF).u16(0xFFFF)},
      {"a row of points whose count lies past the file", Bytes{}.u16(0x36).u16(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes code;
    noop(code).append(c.record);
    zarc::Run().ScaFileOutput = true;
    zarc::Run().ScaPath = dir_.file("LONG.SCA");
    std::vector<std::string> body = ScanCodeAs(code, fs_FS98, ds_stock);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[1], Unknown(0, Hex(c.record[0]), kStart + 2));
    // The source keeps what the file holds of the record.
    std::vector<std::string> src = SourceOf(kStart + 2);
    ASSERT_GE(src.size(), 2u);
    EXPECT_NE(src[0].find("(" + std::to_string(c.record.size()) + " bytes)"), std::string::npos)
        << src[0];
  }
}

TEST_F(SimStep, LaterSimulatorsStepOverThemAfterTheTableProbe) {
  // No word ends an interpolation table here, so each record is an unknown opcode.
  Bytes c;
  c.u16(0x66).u16(0x0040);
  c.u16(0x08);
  c.u16(0x86).u8(0);
  noop(c);
  EXPECT_TRUE(SameLines(ScanCodeAs(c, fs_CBFS, ds_stock),
                        {Unknown(0, "66", kStart), Unknown(0, "08", kStart + 4),
                         Unknown(0, "86", kStart + 6), Op(0, "BGL_NOOP (0x02)", kStart + 9)}));
}

TEST_F(SimStep, SourceKeepsEveryByteAsDataWords) {
  Bytes c;
  const int32_t ramp = kStart;
  c.u16(0x66).u16(0x0040);
  const int32_t odd = kStart + int32_t(c.size());
  c.u16(0x86).u8(0xA5);
  const int32_t face = kStart + int32_t(c.size());
  c.u16(0x60).u16(3);  // 16 + 6 x 3 bytes: 17 words, over three lines
  for (uint16_t w = 0x1101; w <= 0x110F; ++w) c.u16(w);
  const int32_t mesh = kStart + int32_t(c.size());
  c.u16(0x90).u16(3).u8(0x10).u8(0x11).u8(0x12).zeros(11).u8(0xEE);  // 15 + 4: odd again
  noop(c);
  zarc::Run().ScaFileOutput = true;
  zarc::Run().ScaPath = dir_.file("CODE.SCA");
  ScanCodeAs(c, fs_FS98, ds_stock);
  EXPECT_TRUE(SameLines(SourceOf(ramp), {";Unknown BGL Opcode (0x66) found at 0x" + Hex(ramp) +
                                             " (4 bytes)",
                                         "Dwx( 0x66 0x40 )"}));
  EXPECT_TRUE(SameLines(SourceOf(odd), {";Unknown BGL Opcode (0x86) found at 0x" + Hex(odd) +
                                            " (3 bytes)",
                                        "Dwx( 0x86 )", "Dbx( 0xA5 )"}));
  EXPECT_TRUE(SameLines(
      SourceOf(face),
      {";Unknown BGL Opcode (0x60) found at 0x" + Hex(face) + " (34 bytes)",
       "Dwx( 0x60 0x03 0x1101 0x1102 0x1103 0x1104 0x1105 0x1106",
       "      0x1107 0x1108 0x1109 0x110A 0x110B 0x110C 0x110D 0x110E", "      0x110F )"}));
  const std::vector<std::string> m = SourceOf(mesh);
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], ";Unknown BGL Opcode (0x90) found at 0x" + Hex(mesh) + " (19 bytes)");
  EXPECT_EQ(m[1], "Dwx( 0x90 0x03 0x1110 0x12 0x00 0x00 0x00 0x00");
  EXPECT_EQ(m[2], "      0x00 )");
  EXPECT_EQ(m[3], "Dbx( 0xEE )");
}

// Surface and light-shade records have no statement of their own: the source keeps their
// bytes as data words, so that the assembled code still holds them.
TEST_F(SimStep, RecordsWithoutAStatementKeepTheirBytes) {
  Bytes c;
  const int32_t surface = kStart;
  c.u16(0x05);
  const int32_t shade = kStart + int32_t(c.size());
  c.u16(0x68).u16(0x0102).u16(0x0304).u16(0x0506);
  noop(c);
  zarc::Run().ScaFileOutput = true;
  zarc::Run().ScaPath = dir_.file("CODE.SCA");
  ScanCodeAs(c, fs_FS98, ds_stock);
  const std::vector<std::string> sca = SplitLines(ReadFileText(zarc::Run().ScaPath));
  // The comment and the statement after it.
  auto at = [&](const std::string& comment) {
    auto it = std::find(sca.begin(), sca.end(), comment);
    return it == sca.end() || it + 1 == sca.end() ? std::string("<none>") : *(it + 1);
  };
  EXPECT_EQ(at(";BGL_SURFACE (0x05) at 0x" + Hex(surface) + ": no statement, kept as data"),
            "Dwx( 0x05 )");
  EXPECT_EQ(at(";BGL_TMAP_LIGHT_SHADE (0x68) at 0x" + Hex(shade) + ": no statement, kept as data"),
            "Dwx( 0x68 0x0102 0x0304 0x0506 )");
}

}  // namespace
}  // namespace zarc::test
