// Translation, rotation and interpolation tables: reading, validity, frame checks and fixes,
// reversal, hinge fix, and the transform matrix routines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLFS70.h"
#include "builder/Builder.h"
#include "builder/Fs2000.h"

namespace zarc {
namespace {

using test::Bytes;
using test::rotation_row;
using test::TempDir;
using test::translation_row;

// Shared setup for the table tests. A test builds a table in memory, Write stores it in a new
// file, and the Read helpers load it through the reader under test.
class Fs2000Tables : public ::testing::Test {
 protected:
  // Called before and after each test, so what it resets cannot carry over from one test to the
  // next.
  void SetUp() override { Reset_OS(); }
  void TearDown() override { Reset_OS(); }
  // The counter goes up before use, so the names run T1.BIN, T2.BIN and so on. A test can hold
  // several files at once without one overwriting another.
  std::string Write(const Bytes& b) { return dir.write("T" + std::to_string(++files) + ".BIN", b); }

  // Writes the bytes to their own file and returns the table as the full reader sees it, rows
  // included. The validity of the table is left for the caller to check.
  Translation_Table ReadTranslation(const Bytes& b, int32_t pos = 0) {
    Translation_Table t;
    Get_Translation_Table(Write(b), t, pos);
    return t;
  }
  Rotation_Table ReadRotation(const Bytes& b, int32_t pos = 0) {
    Rotation_Table t;
    Get_Rotation_Table(Write(b), t, pos);
    return t;
  }
  // Row i, counted from 1, has frame 10 * i and rotation i, i + 0.1, i + 0.2, i + 0.3; row 4 is
  // {40, 4, 4.1, 4.2, 4.3}. Because rtx equals the row number, later tests can tell where a
  // rotation came from after rows have moved.
  static std::vector<rotation_row> Rows(int n) {
    std::vector<rotation_row> rows;
    for (int i = 1; i <= n; ++i)
      rows.push_back({float(10 * i), float(i), float(i) + 0.1f, float(i) + 0.2f, float(i) + 0.3f});
    return rows;
  }
  TempDir dir;
  // Starts at 0 for each test, as the framework creates a new fixture object every time.
  int files = 0;
};

TEST_F(Fs2000Tables, TranslationTableReadsAndWritesBackInPlace) {
  Bytes b;
  b.fill(3, 0x11);
  test::translation_table(b, {{0, 1, 2, 3}, {100, 4, 5, 6}, {200, 7, 8, 9}},
                          {.mat_prev = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}});
  b.fill(4, 0x22);
  const std::string path = Write(b);
  Translation_Table t;
  Get_Translation_Table(path, t, 3);
  EXPECT_TRUE(Translation_Table_Valid(t));
  EXPECT_EQ(t.rows, 3);
  ASSERT_EQ(t.entry.size(), 3u);
  EXPECT_EQ(t.entry[1].frame, 100.0f);
  EXPECT_EQ(t.entry[2].ttz, 9.0f);
  // The sixteen values are listed row by row, so the 5 at index 12 belongs to row 3, column 0 (12
  // = 3 * 4 + 0).
  EXPECT_EQ(t.matPrev[3][0], 5.0f);  // row by row
  // A 72-byte header plus three rows of four 4-byte floats: 72 + 48 = 120.
  EXPECT_EQ(Translation_Table_Length(t), 72 + 3 * 16);

  Bytes blank = b;
  // Clears bytes 3 to 122 and keeps the 3 bytes before and 4 after the table, so the comparison
  // below also catches a write outside it.
  for (size_t i = 3; i < b.size() - 4; ++i) blank.data()[i] = 0;
  const std::string out = Write(blank);
  Put_Translation_Table(out, t, 3);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
}

TEST_F(Fs2000Tables, RotationTableReadsAndWritesBackInPlace) {
  Bytes b;
  test::rotation_table(b, Rows(4));
  const std::string path = Write(b);
  Rotation_Table t;
  Get_Rotation_Table(path, t, 0);
  ASSERT_EQ(t.entry.size(), 4u);
  EXPECT_EQ(t.entry[3].rtw, 4.3f);
  EXPECT_EQ(Rotation_Table_Length(t), 72 + 4 * 20);
  // The target already has its full size and holds zeros, so the bytes that match must come from
  // the writer.
  const std::string out = Write(Bytes().zeros(b.size()));
  Put_Rotation_Table(out, t, 0);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
}

// The two header readers treat a stored count differently. Translation raises 0 and 1 to 2, while
// rotation keeps the count as stored, so 0 rows make a rotation table invalid. Both accept 201,
// the capacity, and reject 202.
TEST_F(Fs2000Tables, HeaderRowCounts) {
  struct Case {
    uint16_t stored;
    uint16_t translation_rows;  // as read
    bool translation_valid;
    bool rotation_valid;  // rotation rows stay as stored
  } cases[] = {
      {0, 2, true, false}, {1, 2, true, true},     {2, 2, true, true},
      {201, 201, true, true}, {202, 202, false, false}, {65535, 65535, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Bytes tb, rb;
    // Stores a row count with no rows behind it, which is enough because only the header is read.
    test::translation_table(tb, {}, {.rows = c.stored});
    test::rotation_table(rb, {}, {.rows = c.stored});
    Translation_Table t;
    Get_Translation_Table_Header(Write(tb), t, 0);
    EXPECT_EQ(t.rows, c.translation_rows);
    EXPECT_TRUE(t.entry.empty());  // the header reader reads no rows
    EXPECT_EQ(Translation_Table_Valid(t), c.translation_valid);
    Rotation_Table r;
    Get_Rotation_Table_Header(Write(rb), r, 0);
    EXPECT_EQ(r.rows, c.stored);
    EXPECT_EQ(Rotation_Table_Valid(r), c.rotation_valid);
  }
}

// The leading word must be 1 for a translation table, and the previous frame must be exactly -1.
// The nextafter cases are the closest floats on either side, so a comparison with a tolerance
// would fail. Word 0x0101 shows that both bytes count, not just the low one.
TEST_F(Fs2000Tables, ValidityNeedsLeadingWordAndExactDefaultFrame) {
  struct Case {
    uint16_t word;
    float frame_previous;
    bool valid;
  } cases[] = {
      {1, -1.0f, true},
      {1, std::nextafter(-1.0f, -2.0f), false},  // -1.0000001
      {1, std::nextafter(-1.0f, 0.0f), false},
      {1, 1.0f, false},
      {1, 0.0f, false},
      {3, -1.0f, false},  // a rotation word in front of a translation table
      {0x0101, -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.word << " " << c.frame_previous);
    Bytes b;
    test::translation_table(b, {{0, 0, 0, 0}, {200, 0, 0, 0}},
                            {.word = c.word, .frame_previous = c.frame_previous});
    Translation_Table t;
    Get_Translation_Table_Header(Write(b), t, 0);
    EXPECT_EQ(Translation_Table_Valid(t), c.valid);
  }
  // The mirror case: word 1 belongs to translation tables and makes a rotation table invalid.
  Bytes r;
  test::rotation_table(r, Rows(2), {.word = 1});
  Rotation_Table rt;
  Get_Rotation_Table_Header(Write(r), rt, 0);
  EXPECT_FALSE(Rotation_Table_Valid(rt));
}

// The frame is cut to a whole number before it is compared. 0.9 and -0.9 both become 0 and pass,
// 200.9 becomes 200 and passes, but 199.99 becomes 199 and fails.
TEST_F(Fs2000Tables, FirstAndLastFrameChecksTruncateTowardZero) {
  struct Case {
    float first, last;
    bool frame_000, frame_200;
  } cases[] = {
      {0.0f, 200.0f, true, true},   {0.9f, 200.9f, true, true},
      {-0.9f, 199.99f, true, false}, {1.0f, 201.0f, false, false},
      {-1.0f, 200.5f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " .. " << c.last);
    Bytes tb, rb;
    test::translation_table(tb, {{c.first, 1, 1, 1}, {c.last, 2, 2, 2}});
    test::rotation_table(rb, {{c.first, 1, 1, 1, 1}, {c.last, 2, 2, 2, 2}});
    const Translation_Table t = ReadTranslation(tb);
    EXPECT_EQ(Translation_Table_Frame_000(t), c.frame_000);
    EXPECT_EQ(Translation_Table_Frame_200(t), c.frame_200);
    const Rotation_Table r = ReadRotation(rb);
    EXPECT_EQ(Rotation_Table_Frame_000(r), c.frame_000);
    EXPECT_EQ(Rotation_Table_Frame_200(r), c.frame_200);
  }
}

// The inserted rows copy their neighbour: frame 0 takes the values of the first row and frame 200
// those of the last. Two rows at 10 and 190 become four at 0, 10, 190 and 200.
TEST_F(Fs2000Tables, FixInsertsFirstAndLastFrames) {
  Bytes b;
  test::translation_table(b, {{10, 1, 2, 3}, {190, 4, 5, 6}});
  Translation_Table t = ReadTranslation(b);
  ASSERT_TRUE(Fix_Translation_Table_Frame_000(t));
  ASSERT_TRUE(Fix_Translation_Table_Frame_200(t));
  ASSERT_EQ(t.rows, 4);
  ASSERT_EQ(t.entry.size(), 4u);
  const float want[4][4] = {{0, 1, 2, 3}, {10, 1, 2, 3}, {190, 4, 5, 6}, {200, 4, 5, 6}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.entry[i].frame, want[i][0]) << i;
    EXPECT_EQ(t.entry[i].ttx, want[i][1]) << i;
    EXPECT_EQ(t.entry[i].ttz, want[i][3]) << i;
  }
  EXPECT_TRUE(Translation_Table_Frame_000(t));
  EXPECT_TRUE(Translation_Table_Frame_200(t));

  // Written back, the file holds the table the builder would make of the fixed rows.
  Bytes expect;
  // Building the expected file from the finished rows also checks that the new row count reaches
  // the header.
  test::translation_table(expect, {{0, 1, 2, 3}, {10, 1, 2, 3}, {190, 4, 5, 6}, {200, 4, 5, 6}});
  const std::string out = Write(Bytes().zeros(expect.size()));
  Put_Translation_Table(out, t, 0);
  EXPECT_EQ(test::ReadFileBytes(out), expect.data());

  // Rows(2) has frames 10 and 20, so after both fixes entry 0 copies entry 1 and entry 3 copies
  // entry 2.
  Bytes rb;
  test::rotation_table(rb, Rows(2));
  Rotation_Table r = ReadRotation(rb);
  ASSERT_TRUE(Fix_Rotation_Table_Frame_000(r));
  ASSERT_TRUE(Fix_Rotation_Table_Frame_200(r));
  ASSERT_EQ(r.rows, 4);
  EXPECT_EQ(r.entry[0].frame, 0.0f);
  EXPECT_EQ(r.entry[0].rtw, r.entry[1].rtw);
  EXPECT_EQ(r.entry[3].frame, 200.0f);
  EXPECT_EQ(r.entry[3].rtx, r.entry[2].rtx);
  EXPECT_EQ(Rotation_Table_Length(r), 72 + 4 * 20);
}

TEST_F(Fs2000Tables, FixRefusesAFullTable) {
  std::vector<translation_row> rows(MaxFrameCount);
  // Frames run from 1 to 201, so neither frame 0 nor frame 200 stands at its end of the table, yet
  // there is no room to insert one.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].frame = float(i + 1);
  Bytes b;
  test::translation_table(b, rows);
  Translation_Table t = ReadTranslation(b);
  ASSERT_EQ(t.rows, MaxFrameCount);
  EXPECT_FALSE(Fix_Translation_Table_Frame_000(t));
  EXPECT_FALSE(Fix_Translation_Table_Frame_200(t));
  EXPECT_EQ(t.rows, MaxFrameCount);
  EXPECT_EQ(t.entry.size(), size_t(MaxFrameCount));
  EXPECT_EQ(t.entry.front().frame, 1.0f);
  EXPECT_TRUE(Translation_Table_Valid(t));

  // One row short of full: the first fix uses up the last place, and the second must then refuse
  // and leave the count alone.
  std::vector<rotation_row> rrows(MaxFrameCount - 1);
  Bytes rb;
  test::rotation_table(rb, rrows);
  Rotation_Table r = ReadRotation(rb);
  EXPECT_TRUE(Fix_Rotation_Table_Frame_000(r));  // 200 rows: one more fits
  EXPECT_FALSE(Fix_Rotation_Table_Frame_200(r));
  EXPECT_EQ(r.rows, MaxFrameCount);
}

TEST_F(Fs2000Tables, ReadingBoundsRowsAndZeroesRowsPastTheEnd) {
  // A stored count past the capacity reads no more than MaxFrameCount rows.
  Bytes big;
  // One real row with a stored count of 5000. The full reader cuts the count to MaxFrameCount,
  // unlike the header reader, which returns an oversized count as stored.
  test::translation_table(big, {{1, 2, 3, 4}}, {.rows = 5000});
  Translation_Table t = ReadTranslation(big);
  EXPECT_EQ(t.rows, MaxFrameCount);
  EXPECT_EQ(t.entry.size(), size_t(MaxFrameCount));
  EXPECT_EQ(t.entry[0].ttz, 4.0f);
  EXPECT_EQ(t.entry[1].frame, 0.0f);
  EXPECT_EQ(t.entry[200].ttz, 0.0f);

  // A table cut in its second row: what is missing reads as zero.
  Bytes cut;
  test::rotation_table(cut, Rows(3));
  // Keeps the header, the whole first row, and six bytes of the second: its 4-byte frame and half
  // of rtx. As 2.0f is 0x40000000, the two bytes kept are zero and rtx reads as 0.
  cut.truncate(72 + 20 + 6);
  Rotation_Table r = ReadRotation(cut);
  ASSERT_EQ(r.entry.size(), 3u);
  EXPECT_EQ(r.entry[0].rtw, 1.3f);
  EXPECT_EQ(r.entry[1].frame, 20.0f);
  EXPECT_EQ(r.entry[1].rtx, 0.0f);  // its low bytes came from the file, the rest is zero
  EXPECT_EQ(r.entry[2].frame, 0.0f);
}

// Rotations change places end for end while frames stay put. With four rows, the row at frame 10
// gets rotation 4 and the row at frame 40 gets rotation 1. Odd counts are included because their
// middle row must keep its own rotation.
TEST_F(Fs2000Tables, ReverseSwapsRotationsKeepsFrames) {
  for (int n : {1, 2, 4, 5}) {
    SCOPED_TRACE(n);
    Bytes b;
    test::rotation_table(b, Rows(n));
    Rotation_Table r = ReadRotation(b);
    Rev_Rotation_Table(r);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(r.entry[i].frame, float(10 * (i + 1)));
      const float from = float(n - i);  // row n - i + 1 (1-based) of the original
      EXPECT_EQ(r.entry[i].rtx, from);
      EXPECT_EQ(r.entry[i].rtw, from + 0.3f);
    }
  }
}

// Apart from the two-row case, the source row is (rows + 1) / 2 in whole numbers: 3 and 4 rows
// give row 2, 5 and 6 give row 3. Two rows use the average instead, so rtx becomes 1.5.
TEST_F(Fs2000Tables, HingeFixReplacesFirstRotation) {
  struct Case {
    int rows;
    int source;    // row whose rotation lands in row 1; 0 = the average of rows 1 and 2
  } cases[] = {{1, 1}, {2, 0}, {3, 2}, {4, 2}, {5, 3}, {6, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Bytes b;
    test::rotation_table(b, Rows(c.rows));
    Rotation_Table r = ReadRotation(b);
    // A full copy is needed because the fix changes the table in place.
    const Rotation_Table before = r;
    Fix_Rotation_Table_Hinge_Fix(r);
    EXPECT_EQ(r.entry[0].frame, 10.0f);
    if (c.source == 0) {
      EXPECT_EQ(r.entry[0].rtx, (1.0f + 2.0f) * 0.5f);
      EXPECT_EQ(r.entry[0].rtw, (1.3f + 2.3f) * 0.5f);
    } else {
      EXPECT_EQ(r.entry[0].rtx, before.entry[c.source - 1].rtx);
      EXPECT_EQ(r.entry[0].rty, before.entry[c.source - 1].rty);
      EXPECT_EQ(r.entry[0].rtw, before.entry[c.source - 1].rtw);
    }
    // Starts at 1: the first row alone may change.
    for (int i = 1; i < c.rows; ++i) EXPECT_EQ(r.entry[i].rtx, before.entry[i].rtx);
  }
}

TEST_F(Fs2000Tables, ZeroTablesAreValidOneRowTables) {
  Translation_Table t;
  // Starts from nine filled rows, so the call has to shrink the table as well as clear it.
  t.rows = 9;
  t.entry.resize(9, {5, 5, 5, 5});
  Zero_Translation_Table(t);
  EXPECT_TRUE(Translation_Table_Valid(t));
  EXPECT_EQ(t.rows, 1);
  ASSERT_EQ(t.entry.size(), 1u);
  EXPECT_EQ(t.entry[0].ttx, 0.0f);
  // One row after the 72-byte header: 72 + 16 here, and 72 + 20 for the rotation table below.
  EXPECT_EQ(Translation_Table_Length(t), 88);

  Rotation_Table r;
  Zero_Rotation_Table(r);
  EXPECT_TRUE(Rotation_Table_Valid(r));
  EXPECT_EQ(r.ANIM_QUAT, 3);
  EXPECT_EQ(Rotation_Table_Length(r), 92);
  Free_Rotation_Table(r);
  EXPECT_TRUE(r.entry.empty());
}

// The row count is half the byte length, held in 16 bits. 7 gives 3, 131072 gives 65536, which
// wraps to 0, and a negative length gives 0. A table without rows is invalid, but one above the
// 1024-value capacity is still valid.
TEST_F(Fs2000Tables, InterpolationTable) {
  struct Case {
    int32_t length;
    uint16_t rows;
    bool valid;
  } cases[] = {{0, 0, false}, {1, 0, false}, {2, 1, true}, {7, 3, true},
               {2048, 1024, true}, {2050, 1025, true}, {100000, 50000, true}, {131072, 0, false},
               {-6, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Interpolation_Table t;
    Set_Interpolation_Table(t, c.length);
    EXPECT_EQ(t.rows, c.rows);
    // The length wraps too: 50000 rows would take 100000 bytes, which comes back as 34464.
    EXPECT_EQ(Interpolation_Table_Length(t), uint16_t(2 * c.rows));  // a 16-bit length
    EXPECT_EQ(Interpolation_Table_Valid(t), c.valid);
  }

  // Values are read from pos; a run longer than the table keeps its length but holds only
  // its first 1024 values, and values past the end of the file are zero.
  std::vector<int16_t> values(1500);
  // The values run from -2000 to 2497, which fits int16_t, and are all different, so an offset
  // error shows.
  for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(i * 3 - 2000);
  Bytes b;
  b.u16(0x9999);
  test::interpolation_table(b, values);
  const std::string path = Write(b);
  Interpolation_Table t;
  Set_Interpolation_Table(t, int32_t(2 * values.size()));
  Get_Interpolation_Table(path, t, 2);
  // rows stays at 1500 while entry holds 1024 values, so code that walks entry must go by its size
  // and not by rows.
  ASSERT_EQ(t.entry.size(), size_t(MaxInterpCount));
  EXPECT_EQ(t.rows, values.size());
  EXPECT_EQ(Interpolation_Table_Length(t), 2 * values.size());
  EXPECT_EQ(t.entry[0], -2000);
  EXPECT_EQ(t.entry[1023], values[1023]);

  Interpolation_Table tail;
  Set_Interpolation_Table(tail, 8);
  // Starts four bytes before the end of the file but asks for eight: two values are read and the
  // other two are zero.
  Get_Interpolation_Table(path, tail, int32_t(b.size()) - 4);
  EXPECT_EQ(tail.entry[0], values[1498]);
  EXPECT_EQ(tail.entry[1], values[1499]);
  EXPECT_EQ(tail.entry[2], 0);
  EXPECT_EQ(tail.entry[3], 0);
  Free_Interpolation_Table(tail);
  EXPECT_TRUE(tail.entry.empty());
}

TEST_F(Fs2000Tables, TransformMatrixZeroAndMultiply) {
  BGL_TRANSFORM_MATRIX id;
  id.tx = 5;
  id.q[0][1] = 9;
  // Despite its name this sets the rotation part to the identity matrix, and only the offsets to
  // zero. The products below use id.q as the neutral factor.
  Zero_BGL_TRANSFORM_MATRIX(id);
  EXPECT_EQ(id.opcode, 0xAF);
  EXPECT_EQ(id.tx, 0.0f);
  EXPECT_EQ(id.q, (matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

  const matrix a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  const matrix b = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};
  matrix p{};
  Mul_BGL_TRANSFORM_MATRIX(a, id.q, p);
  EXPECT_EQ(p, a);
  Mul_BGL_TRANSFORM_MATRIX(id.q, a, p);
  EXPECT_EQ(p, a);
  Mul_BGL_TRANSFORM_MATRIX(a, b, p);
  // Fixes the order of the factors as a times b. The first element is 1 * 0 + 2 * -1 + 3 * 0 = -2,
  // whereas b times a would start with 4.
  EXPECT_EQ(p, (matrix{{{-2, 1, 6}, {-5, 4, 12}, {-8, 7, 20}}}));
  // The product may be written over either factor.
  matrix x = a;
  // The output is also the left factor, so the routine may not overwrite elements it still needs.
  // The next product does the same with the right factor.
  Mul_BGL_TRANSFORM_MATRIX(x, b, x);
  EXPECT_EQ(x, p);
  matrix y = b;
  Mul_BGL_TRANSFORM_MATRIX(a, y, y);
  EXPECT_EQ(y, p);
  matrix z = a;
  Mul_BGL_TRANSFORM_MATRIX(z, id.q, z);
  EXPECT_EQ(z, a);

  BGL_ANIMATE anim;
  anim.vtable = 7;
  anim.ax = 2;
  // Clears the fields but leaves a usable record: the opcode is set to 0xAD, not to zero.
  Zero_BGL_ANIMATE(anim);
  EXPECT_EQ(anim.opcode, 0xAD);
  EXPECT_EQ(anim.vtable, 0);
  EXPECT_EQ(anim.ax, 0.0f);
}

}  // namespace
}  // namespace zarc
