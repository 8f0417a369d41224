// The variable classic records: point lists and facets, their validity, their lengths and
// their bounded reading of short files and oversized counts.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/OS.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS60.h"
#include "builder/Builder.h"
#include "builder/Classic.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

class ClassicLists : public ::testing::Test {
 protected:
  std::string Write(const Bytes& b) {
    return dir_.write("L" + std::to_string(n_++) + ".BGL", b);
  }
  void TearDown() override { CloseAllFiles(); }
  TempDir dir_;
  int n_ = 0;
};

TEST_F(ClassicLists, PointListsReadEveryEntryAndMatchTheCatalogue) {
  Bytes b;
  b.fill(2, 0xEE);
  // Starting at 2, the list takes 6 bytes of header and 3 * 6 of points, 24 in all, so the next
  // record begins at 26. That one has 12 bytes for each entry, which makes 6 + 2 * 12 = 30. The
  // last point is the origin, so this list also counts as the end of an object.
  test::reslist(b, 7, {{1, -2, 3}, {4, 5, -6}, {0, 0, 0}});
  test::greslist(b, 2, {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}});
  const std::string path = Write(b);

  BGL_RESLIST rl;
  Get_BGL_RESLIST(path, rl, 2);
  EXPECT_TRUE(BGL_RESLIST_Valid(rl));
  EXPECT_EQ(rl.starting_index, 7);
  ASSERT_EQ(rl.vertex.size(), 3u);
  EXPECT_EQ(rl.vertex[0].y, -2);
  EXPECT_EQ(rl.vertex[1].z, -6);
  EXPECT_TRUE(BGL_RESLIST_EOBGL(rl));
  EXPECT_EQ(BGL_RESLIST_Length(rl), 24);
  // The catalogue works out the length from the file, BGL_RESLIST_Length from the record in
  // memory. The two must agree.
  EXPECT_EQ(Get_opcode_length(path, 2), 24);

  BGL_GRESLIST gl;
  Get_BGL_GRESLIST(path, gl, 26);
  EXPECT_TRUE(BGL_GRESLIST_Valid(gl));
  EXPECT_FALSE(BGL_RESLIST_Valid(gl));
  ASSERT_EQ(gl.vertex.size(), 2u);
  EXPECT_EQ(gl.vertex[0].nz, 6);
  EXPECT_EQ(gl.vertex[1].x, -1);
  EXPECT_EQ(gl.vertex[1].ny, -5);
  EXPECT_EQ(BGL_GRESLIST_Length(gl), 30);
  EXPECT_EQ(Get_opcode_length(path, 26), 30);

  Free_BGL_RESLIST(rl);
  Free_BGL_GRESLIST(gl);
  EXPECT_TRUE(rl.vertex.empty());
  EXPECT_TRUE(gl.vertex.empty());
}

TEST_F(ClassicLists, FacetsOfAllFourOpcodes) {
  struct Case {
    uint16_t opcode;
    bool tmap;
    bool (*valid)(const BGL_FACET_HEAD&);
  };
  // The opcodes share one header layout and differ in their entries: three 16-bit values with a
  // texture map, one without. Each check must accept its own opcode and refuse the other three.
  const Case cases[] = {{0x20, true, BGL_FACET_TMAP_Valid},
                        {0x7A, true, BGL_GFACET_TMAP_Valid},
                        {0x2A, false, BGL_GFACET_Valid},
                        {0x3E, false, BGL_FACET_Valid}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opcode);
    Bytes b;
    // The last value does not fit in 16 bits, so it shows that the reference is read as a full
    // signed 32-bit number.
    const test::FacetPlane plane{-1, 2, -3, -40000};
    if (c.tmap)
      test::facet_tmap(b, plane, {{0, 1, 2}, {5, -6, 7}, {2047, 8, 9}}, {}, c.opcode);
    else
      test::facet(b, plane, {0, 5, 2047}, {}, c.opcode);
    const std::string path = Write(b);

    BGL_FACET_HEAD head;
    Get_BGL_FACET_TMAP_Header(path, head, 0);
    EXPECT_EQ(head.count, 3);
    EXPECT_EQ(head.nx, -1);
    EXPECT_EQ(head.ny, 2);
    EXPECT_EQ(head.nz, -3);
    EXPECT_EQ(head.dot_ref, -40000);
    for (const Case& other : cases) EXPECT_EQ(other.valid(head), other.opcode == c.opcode);

    // With three entries this is 14 + 3 * 6 = 32 bytes with a texture map and 14 + 3 * 2 = 20
    // without.
    const int32_t length = c.tmap ? BGL_FACET_TMAP_Length(head) : BGL_GFACET_Length(head);
    EXPECT_EQ(length, int32_t(b.size()));
    EXPECT_EQ(Get_opcode_length(path, 0), length);

    if (c.tmap) {
      BGL_FACET_TMAP f;
      Get_BGL_FACET_TMAP(path, f, 0);
      ASSERT_EQ(f.vertices.size(), 3u);
      EXPECT_EQ(f.vertices[1].p, 5);
      EXPECT_EQ(f.vertices[1].tx, -6);
      EXPECT_EQ(f.vertices[1].tz, 7);
      EXPECT_TRUE(BGL_FACET_TMAP_Vertices_Valid(f));
      Free_BGL_FACET_TMAP(f);
    } else {
      BGL_GFACET f;
      Get_BGL_GFACET(path, f, 0);
      ASSERT_EQ(f.vertices.size(), 3u);
      EXPECT_EQ(f.vertices[2], 2047);
      EXPECT_TRUE(BGL_GFACET_Vertices_Valid(f));
      Free_BGL_GFACET(f);
    }
  }
}

TEST_F(ClassicLists, CountLimits) {
  struct Case {
    uint16_t count;
    bool list_valid, facet_valid;
  };
  // Both kinds allow up to 2048 entries. They differ at zero: a point list needs at least one
  // point, while a facet without any is accepted.
  for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{2048, true, true},
                        Case{2049, false, false}, Case{0xFFFF, false, false}}) {
    BGL_RESLIST_HEAD rl{0x1A, 0, c.count};
    BGL_RESLIST_HEAD gl{0x29, 0, c.count};
    BGL_FACET_HEAD fa{0x3E, c.count, 0, 0, 0, 0};
    EXPECT_EQ(BGL_RESLIST_Valid(rl), c.list_valid) << c.count;
    EXPECT_EQ(BGL_GRESLIST_Valid(gl), c.list_valid) << c.count;
    EXPECT_EQ(BGL_FACET_Valid(fa), c.facet_valid) << c.count;
  }
}

TEST_F(ClassicLists, PointIndicesMustLieInTheList) {
  struct Case {
    int16_t index;
    bool valid;
  };
  // Indices are signed 16-bit values and must lie from 0 to 2047. The limit is the capacity of the
  // point list, not the number of points some list really has, since the check sees only the
  // facet. Negative values need their own test, because a comparison with the upper limit alone
  // would let -1 through.
  for (const Case& c : {Case{0, true}, Case{2047, true}, Case{-1, false}, Case{2048, false},
                        Case{-32768, false}}) {
    BGL_GFACET g;
    g.count = 3;
    // The doubtful index stands in the middle here and at the end in the other record, so looking
    // at the first entry only is not enough.
    g.vertices = {1, c.index, 2};
    EXPECT_EQ(BGL_GFACET_Vertices_Valid(g), c.valid) << c.index;
    BGL_FACET_TMAP t;
    t.count = 2;
    t.vertices = {{1, 0, 0}, {c.index, 0, 0}};
    EXPECT_EQ(BGL_FACET_TMAP_Vertices_Valid(t), c.valid) << c.index;
  }
  BGL_GFACET empty;
  EXPECT_TRUE(BGL_GFACET_Vertices_Valid(empty));
  BGL_FACET_TMAP none;
  EXPECT_TRUE(BGL_FACET_TMAP_Vertices_Valid(none));
}

TEST_F(ClassicLists, EndOfObjectNeedsMoreThanOnePointEndingAtTheOrigin) {
  BGL_RESLIST rl;
  rl.opcode = 0x1A;
  rl.count = 1;
  // This point lies at the origin, so only the count of 1 can make the answer false.
  rl.vertex = {{0, 0, 0}};
  EXPECT_FALSE(BGL_RESLIST_EOBGL(rl));
  rl.count = 2;
  rl.vertex = {{1, 1, 1}, {0, 0, 0}};
  EXPECT_TRUE(BGL_RESLIST_EOBGL(rl));
  rl.vertex[1].y = 1;
  EXPECT_FALSE(BGL_RESLIST_EOBGL(rl));
  rl.count = 5;  // more than the list holds: no last entry to look at
  EXPECT_FALSE(BGL_RESLIST_EOBGL(rl));
}

// A point list reads only entries that lie wholly in the file; the others are zero.
TEST_F(ClassicLists, ShortFileLeavesUnreadEntriesZero) {
  Bytes b;
  test::reslist(b, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  b.truncate(6 + 6 + 4);  // the second point lacks its z
  const std::string path = Write(b);
  BGL_RESLIST rl;
  // Old contents of 9 show that the reader clears the list before filling it; otherwise the
  // entries it cannot read would keep them.
  rl.vertex.assign(3, ivertex_rec{9, 9, 9});
  Get_BGL_RESLIST(path, rl, 0);
  ASSERT_EQ(rl.vertex.size(), 3u);
  EXPECT_EQ(rl.vertex[0].x, 1);
  EXPECT_EQ(rl.vertex[0].z, 3);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(rl.vertex[i].x, 0) << i;
    EXPECT_EQ(rl.vertex[i].y, 0) << i;
    EXPECT_EQ(rl.vertex[i].z, 0) << i;
  }

  // The other lists keep what the file holds of a cut entry, and zero the rest.
  Bytes f;
  test::facet_tmap(f, {}, {{1, 2, 3}, {4, 5, 6}});
  // The cut leaves the header, one whole entry and the first two bytes of the second, so p is
  // there while tx and tz are missing.
  f.truncate(14 + 6 + 2);
  const std::string fpath = Write(f);
  BGL_FACET_TMAP t;
  Get_BGL_FACET_TMAP(fpath, t, 0);
  ASSERT_EQ(t.vertices.size(), 2u);
  EXPECT_EQ(t.vertices[1].p, 4);
  EXPECT_EQ(t.vertices[1].tx, 0);
  EXPECT_EQ(t.vertices[1].tz, 0);
}

TEST_F(ClassicLists, CountPastCapacityIsBounded) {
  Bytes b;
  // The file really holds more points than the list can take, so it is the capacity that ends the
  // reading here and not the end of the file.
  std::vector<test::P3> points(2100, test::P3{1, 1, 1});
  test::reslist(b, 1, points, 0xFFFF);
  const std::string path = Write(b);
  BGL_RESLIST rl;
  Get_BGL_RESLIST_Header(path, rl, 0);
  EXPECT_EQ(rl.count, 0xFFFF);
  EXPECT_FALSE(BGL_RESLIST_Valid(rl));
  EXPECT_TRUE(rl.vertex.empty());  // the header reader reads no entries
  Get_BGL_RESLIST(path, rl, 0);
  EXPECT_EQ(rl.vertex.size(), size_t(MaxVerticCount));
  EXPECT_EQ(rl.vertex.back().x, 1);
  // The stored count stays at 65535 although the list holds fewer entries, so the last counted
  // entry does not exist. Code that indexes by the count has to compare it with the size of the
  // list first.
  EXPECT_FALSE(BGL_RESLIST_EOBGL(rl));
  // The length follows the stored count, not the entries read, and comes to 393216, which needs
  // more than 16 bits.
  EXPECT_EQ(BGL_RESLIST_Length(rl), 6 + 6 * 65535);

  Bytes g;
  test::facet(g, {}, {1, 2}, 50000);  // the count claims far more than the file holds
  const std::string gpath = Write(g);
  BGL_GFACET f;
  Get_BGL_GFACET(gpath, f, 0);
  // The list is sized by the count up to the capacity, whatever the file holds. The two stored
  // indices are read and the rest stay zero.
  ASSERT_EQ(f.vertices.size(), size_t(MaxVerticCount));
  EXPECT_EQ(f.vertices[1], 2);
  EXPECT_EQ(f.vertices[2], 0);
  EXPECT_EQ(f.vertices.back(), 0);
  BGL_GRESLIST gl;
  Get_BGL_GRESLIST(gpath, gl, -100);  // before the start of the file: nothing to read
  EXPECT_EQ(gl.count, 0);
  EXPECT_TRUE(gl.vertex.empty());
}

// Whatever the bytes, every reader stays inside its lists and every length is computed.
TEST_F(ClassicLists, ArbitraryBytesAtEveryPosition) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  for (int file = 0; file < 2; ++file) {
    Bytes b;
    const size_t size = 1 + random() % 500;
    for (size_t i = 0; i < size; ++i) b.u8(uint8_t(random()));
    const std::string path = Write(b);
    // The positions begin before the file and go on past its end, so that headers are cut off at
    // either side as well as entries.
    for (int32_t pos = -3; pos < int32_t(size) + 3; ++pos) {
      BGL_RESLIST rl;
      Get_BGL_RESLIST(path, rl, pos);
      EXPECT_EQ(rl.vertex.size(), std::min<size_t>(rl.count, MaxVerticCount));
      // The result is dropped, as it may be either value for random bytes. What counts is that the
      // call copes with a count larger than the list.
      BGL_RESLIST_EOBGL(rl);
      BGL_GRESLIST gl;
      Get_BGL_GRESLIST(path, gl, pos);
      BGL_GFACET g;
      Get_BGL_GFACET(path, g, pos);
      BGL_GFACET_Vertices_Valid(g);
      BGL_FACET_TMAP t;
      Get_BGL_FACET_TMAP(path, t, pos);
      BGL_FACET_TMAP_Vertices_Valid(t);
      FE_LIBRARY_HEADER h;
      Get_FE_LIBRARY_HEADER(path, h, pos);
      for (uint16_t fsver : {0, 4})
        EXPECT_GE(Get_opcode_length(path, pos, fsver), 0);
    }
    EXPECT_GE(BGL_JUMP_End(path, 0), 0);
    // A target past the end of the file is not accepted, so the result cannot exceed the size.
    EXPECT_LE(BGL_JUMP_End(path, 0), int32_t(size));
  }
}

}  // namespace
}  // namespace zarc
