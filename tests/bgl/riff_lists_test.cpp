// FS2002 geometry lists: vertex, material, texture, triangle and line lists, their blocks of
// 16382 entries, capacities, short files, and the vertex transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS80.h"
#include "builder/Builder.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

// The builders lay out geometry lists in a temporary file, the readers load them, and the tests
// compare the stored count, the number of entries held in memory and the length on file. These
// three can differ: the entries in memory stop at a capacity, the length follows the stored count,
// and entries that the file does not hold are zeros. Further tests write lists back over blanked
// bytes, size lists without a file and turn a vertex by a matrix. Test vertices carry their
// number, counted from 1, in x, so a wrong index shows at once.
test::vertex_row V(int i) {
  const float f = float(i);
  return {f, f + 0.5f, -f, 0.25f, 0.5f, -0.75f, f / 1000, 1 - f / 1000};
}

// Only the category and the name vary. The other fields have fixed values that differ from zero,
// so a field that is skipped in reading or writing is noticed.
test::texture_row T(int32_t cat, std::string name) {
  return {.cat = cat, .color = 0x11223344, .reserved = {1, 2, 3, 4}, .texture_size = 256,
          .name = std::move(name)};
}

class RiffLists : public ::testing::Test {
 protected:
  void SetUp() override { Reset_OS(); }
  void TearDown() override { Reset_OS(); }
  // Each call makes a new file, so a source and its output can exist side by side in one test.
  std::string Write(const Bytes& b) { return dir.write("L" + std::to_string(++files) + ".BIN", b); }
  TempDir dir;
  int files = 0;
};

TEST_F(RiffLists, VertexListReadsEveryField) {
  Bytes b;
  // Two bytes in front put the list at position 2, so the reader must honour the position it is
  // given.
  b.u16(0x0022);
  test::vertex_list(b, {V(1), V(2), V(3)});
  BGL_VERTEX_LIST list;
  Get_BGL_VERTEX_LIST(Write(b), list, 2);
  EXPECT_EQ(list.opcode, 0xB5);
  EXPECT_EQ(list.count, 3);
  // A header of 8 bytes and 32 for each vertex: 104 here.
  EXPECT_EQ(BGL_VERTEX_LIST_Length(list), 8 + 3 * 32);
  ASSERT_EQ(list.vertex_list.size(), 3u);
  const vertex_rec& v = list.vertex_list[2];
  EXPECT_EQ(v.x, 3.0f);
  EXPECT_EQ(v.y, 3.5f);
  EXPECT_EQ(v.z, -3.0f);
  EXPECT_EQ(v.nx, 0.25f);
  EXPECT_EQ(v.nz, -0.75f);
  EXPECT_EQ(v.tu, 0.003f);
  EXPECT_EQ(v.tv, 1 - 0.003f);
  Free_BGL_VERTEX_LIST(list);
  EXPECT_TRUE(list.vertex_list.empty());
}

// The counts lie on both sides of a block boundary. 16382 vertices fill block 1 and must not open
// an empty second one, while 16383 need block 2 for a single vertex.
TEST_F(RiffLists, VertexBlocksOf16382) {
  struct Case {
    int count;
    uint16_t blocks;
    uint16_t last_block_entries;
  } cases[] = {{1, 1, 1}, {16382, 1, 16382}, {16383, 2, 1}, {32764, 2, 16382},
               {32765, 3, 1}, {65528, 4, 16382}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<test::vertex_row> v;
    for (int i = 1; i <= c.count; ++i) v.push_back(V(i));
    Bytes b;
    test::vertex_list(b, v);
    BGL_VERTEX_LIST list;
    Get_BGL_VERTEX_LIST(Write(b), list, 0);
    ASSERT_EQ(list.vertex_list.size(), size_t(c.count));
    EXPECT_EQ(VertexSeg(list.count), c.blocks);
    EXPECT_EQ(VertexOfs(list.count, c.blocks), c.last_block_entries);
    // Entry k of the list is entry ((k - 1) mod 16382) + 1 of block ((k - 1) div 16382) + 1.
    const vertex_rec* last = BlockEntry(list.vertex_list, c.blocks, c.last_block_entries);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->x, float(c.count));
    const vertex_rec* first_of_block = BlockEntry(list.vertex_list, c.blocks, 1);
    ASSERT_NE(first_of_block, nullptr);
    // For 32765 vertices the last block is 3, and its first entry is vertex 2 * 16382 + 1 = 32765.
    EXPECT_EQ(first_of_block->x, float((c.blocks - 1) * 16382 + 1));
    EXPECT_EQ(BlockEntry(list.vertex_list, c.blocks, uint16_t(c.last_block_entries + 1)), nullptr);
    // List positions run from 1 to the count, so both neighbours of that range give a null
    // pointer.
    EXPECT_EQ(ListEntry(list.vertex_list, uint32_t(c.count) + 1), nullptr);
    EXPECT_EQ(ListEntry(list.vertex_list, 0), nullptr);
  }
  std::vector<vertex_rec> none;
  EXPECT_EQ(BlockEntry(none, 0, 1), nullptr);
  EXPECT_EQ(BlockEntry(none, 5, 1), nullptr);
}

TEST_F(RiffLists, CountsPastTheCapacityAreBoundedAndShortFilesReadZero) {
  // A vertex list claiming 65535 vertices with only two in the file.
  Bytes b;
  // The last argument is the count stored in the header, whatever the number of rows written.
  test::vertex_list(b, {V(1), V(2)}, 65535);
  BGL_VERTEX_LIST vl;
  Get_BGL_VERTEX_LIST(Write(b), vl, 0);
  EXPECT_EQ(vl.count, 65535);  // the length on file still follows the stored count
  EXPECT_EQ(BGL_VERTEX_LIST_Length(vl), 8 + 32 * 65535);
  ASSERT_EQ(vl.vertex_list.size(), size_t(MaxVertexCount));
  EXPECT_EQ(vl.vertex_list[1].x, 2.0f);
  // Index 2 is the first entry that the file does not hold.
  EXPECT_EQ(vl.vertex_list[2].x, 0.0f);
  EXPECT_EQ(vl.vertex_list.back().tv, 0.0f);

  // Material and texture lists hold 16382 entries at most.
  Bytes m, t;
  test::material_list(m, {{.diffuse = {1, 1, 1, 1}, .power = 2}}, 20000);
  test::texture_list(t, {T(1, "A.BMP")}, 16383);
  BGL_MATERIAL_LIST ml;
  BGL_TEXTURE_LIST tl;
  Get_BGL_MATERIAL_LIST(Write(m), ml, 0);
  Get_BGL_TEXTURE_LIST(Write(t), tl, 0);
  EXPECT_EQ(ml.material_list.size(), size_t(MaxMaterialCount));
  EXPECT_EQ(ml.material_list[0].power, 2.0f);
  EXPECT_EQ(ml.material_list[1].power, 0.0f);
  EXPECT_EQ(tl.texture_list.size(), size_t(MaxTextureCount));
  EXPECT_EQ(BGL_TEXTURE_LIST_Length(tl), 8 + 80 * 16383);

  // A list cut inside an entry: the part that is there is read, the rest is zero.
  Bytes cut;
  test::texture_list(cut, {T(1, "FIRST.BMP"), T(2, "SECOND.BMP")});
  // The header takes 8 bytes and the first entry 80. The 18 bytes left are the 16 in front of the
  // second name and two of its characters.
  cut.truncate(8 + 80 + 18);  // two characters of the second name
  BGL_TEXTURE_LIST part;
  // The reader must replace these entries: afterwards there are two, not five, and the missing
  // part of the name is zeros.
  part.texture_list.assign(5, texture_rec{.cat = 9});  // stale entries of an earlier list
  Get_BGL_TEXTURE_LIST(Write(cut), part, 0);
  ASSERT_EQ(part.texture_list.size(), 2u);
  EXPECT_EQ(part.texture_list[1].cat, 2);
  // The strings are built with an explicit length so that the two zero bytes take part in the
  // comparison.
  EXPECT_EQ(std::string(part.texture_list[1].tname.data(), 4), std::string("SE\0\0", 4));
  EXPECT_EQ(part.texture_list[1].tname[63], '\0');
}

TEST_F(RiffLists, MaterialAndTextureListsWriteBackInPlace) {
  Bytes b;
  b.fill(4, 0x33);
  // The builder returns the position at which the list starts, which both the reader and the
  // writer need.
  const size_t m_at = test::material_list(
      b, {{.diffuse = {0.1f, 0.2f, 0.3f, 0.4f}, .ambient = {1, 2, 3, 4}, .specular = {5, 6, 7, 8},
           .emissive = {9, 10, 11, 12}, .power = 13},
          {.diffuse = {1, 1, 1, 1}}});
  // A name of 64 characters fills its field and leaves no room for a terminator, so below only its
  // last character is looked at.
  const size_t t_at = test::texture_list(b, {T(1, "WING.BMP"), T(0x200, std::string(64, 'N'))});
  b.fill(4, 0x44);
  const std::string path = Write(b);
  BGL_MATERIAL_LIST ml;
  BGL_TEXTURE_LIST tl;
  Get_BGL_MATERIAL_LIST(path, ml, int32_t(m_at));
  Get_BGL_TEXTURE_LIST(path, tl, int32_t(t_at));
  ASSERT_EQ(ml.material_list.size(), 2u);
  const material_rec& mr = ml.material_list[0];
  EXPECT_EQ(mr.diffuse_a, 0.4f);
  EXPECT_EQ(mr.ambient_r, 1.0f);
  EXPECT_EQ(mr.specular_b, 7.0f);
  EXPECT_EQ(mr.emissive_a, 12.0f);
  EXPECT_EQ(mr.power, 13.0f);
  EXPECT_EQ(BGL_MATERIAL_LIST_Length(ml), 8 + 2 * 68);
  ASSERT_EQ(tl.texture_list.size(), 2u);
  EXPECT_EQ(tl.texture_list[0].cat, 1);
  EXPECT_EQ(tl.texture_list[0].color, 0x11223344);
  EXPECT_EQ(tl.texture_list[0].reserved[3], 4);
  EXPECT_EQ(tl.texture_list[0].texture_size, 256.0f);
  EXPECT_EQ(std::string(tl.texture_list[0].tname.data()), "WING.BMP");
  EXPECT_EQ(tl.texture_list[1].tname[63], 'N');

  Bytes blank = b;
  // Everything between the two groups of four foreign bytes is cleared. The final comparison then
  // holds only if the writers restore both lists completely and leave the foreign bytes alone.
  for (size_t i = 4; i < b.size() - 4; ++i) blank.data()[i] = 0;
  const std::string out = Write(blank);
  Put_BGL_MATERIAL_LIST(out, ml, int32_t(m_at));
  Put_BGL_TEXTURE_LIST(out, tl, int32_t(t_at));
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
}

TEST_F(RiffLists, TriangleAndLineListsReadWholeEntriesOnly) {
  Bytes b;
  test::triangle_list(b, 5, 30, {{1, 2, 3}, {4, 5, 6}}, 7);  // 7 indices: two triangles
  BGL_DRAW_TRIANGLE_LIST tri;
  Get_BGL_DRAW_TRIANGLE_LIST(Write(b), tri, 0);
  // 7 / 3 gives two whole triangles of 6 bytes, so 8 + 2 * 6 = 20. The odd index does not count.
  EXPECT_EQ(BGL_DRAW_TRIANGLE_LIST_Length(tri), 20);
  ASSERT_EQ(tri.indexes.size(), 2u);
  EXPECT_EQ(tri.indexes[1].p1, 4);
  EXPECT_EQ(tri.indexes[1].p3, 6);
  EXPECT_EQ(tri.vertex_start, 5);

  // The last triangle lies partly past the end of the file: it is not read, only zeroed.
  Bytes cut;
  test::triangle_list(cut, 0, 9, {{1, 2, 3}, {7, 8, 9}, {10, 11, 12}});
  // Four of the last triangle's six bytes remain, so 10 and 11 are still in the file, yet p1 and
  // p2 must read as zero. A texture entry that is cut keeps the part that is there.
  cut.truncate(8 + 6 + 6 + 4);
  BGL_DRAW_TRIANGLE_LIST part;
  Get_BGL_DRAW_TRIANGLE_LIST(Write(cut), part, 0);
  ASSERT_EQ(part.indexes.size(), 3u);
  EXPECT_EQ(part.indexes[1].p3, 9);
  EXPECT_EQ(part.indexes[2].p1, 0);
  EXPECT_EQ(part.indexes[2].p2, 0);

  Bytes lb;
  test::line_list(lb, 2, 8, {{1, 2}, {3, 4}, {5, 6}}, 7);  // 7 indices: three lines
  lb.truncate(lb.size() - 1);
  BGL_DRAW_LINE_LIST lines;
  Get_BGL_DRAW_LINE_LIST(Write(lb), lines, 0);
  // The length follows the index count in the header, although the file is one byte shorter.
  EXPECT_EQ(BGL_DRAW_LINE_LIST_Length(lines), 8 + 3 * 4);
  ASSERT_EQ(lines.lindexes.size(), 3u);
  EXPECT_EQ(lines.lindexes[1].P2, 4);
  EXPECT_EQ(lines.lindexes[2].P1, 0);  // cut: not read

  // A list read from a position past the end of the file holds only zeros.
  BGL_DRAW_LINE_LIST far;
  Get_BGL_DRAW_LINE_LIST(Write(lb), far, 1000);
  EXPECT_EQ(far.index_count, 0);
  EXPECT_TRUE(far.lindexes.empty());
}

TEST_F(RiffLists, ListsBuiltInMemory) {
  BGL_VERTEX_LIST v;
  GetMem_BGL_VERTEX_LIST(v, 16383);
  EXPECT_EQ(v.vertex_list.size(), 16383u);
  EXPECT_EQ(v.vertex_list.back().x, 0.0f);
  // A request above the capacity is cut down to it, and the list from the call before is replaced.
  GetMem_BGL_VERTEX_LIST(v, 100000);
  EXPECT_EQ(v.vertex_list.size(), size_t(MaxVertexCount));
  FreeMem_BGL_VERTEX_LIST(v, 100000);
  EXPECT_TRUE(v.vertex_list.empty());

  BGL_DRAW_TRIANGLE_LIST t;
  // The argument counts indices, not triangles: 10 indices hold three triangles, and below 5
  // indices hold two lines.
  GetMem_BGL_DRAW_TRIANGLE_LIST(t, 10);
  EXPECT_EQ(t.indexes.size(), 3u);
  FreeMem_BGL_DRAW_TRIANGLE_LIST(t, 10);
  EXPECT_TRUE(t.indexes.empty());
  BGL_DRAW_LINE_LIST l;
  GetMem_BGL_DRAW_LINE_LIST(l, 5);
  EXPECT_EQ(l.lindexes.size(), 2u);
  FreeMem_BGL_DRAW_LINE_LIST(l, 5);
  EXPECT_TRUE(l.lindexes.empty());
}

TEST_F(RiffLists, TransparentMaterials) {
  BGL_MATERIAL_LIST list;
  list.count = 3;
  list.material_list.resize(3);
  list.material_list[0].diffuse_a = 1.0f;
  list.material_list[1].diffuse_a = 0.999f;
  list.material_list[2].diffuse_a = 1.5f;
  // Materials are numbered from 1, so number 2 is the one with alpha 0.999. An alpha of 1 or more
  // is opaque, and the numbers 0 and 4 lie outside the list and give false.
  const std::pair<u32, bool> cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, false}};
  for (const auto& [i, transparent] : cases)
    EXPECT_EQ(BGL_MATERIAL_LIST_Transparent(list, i), transparent) << i;
}

TEST_F(RiffLists, VertexTransformRotatesThePositionOnly) {
  Bytes b;
  // A quarter turn: x goes to -z, z to x (q[0][2] = -1, q[2][0] = 1), and a translation.
  test::transform_matrix(b, 100, 200, 300, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}});
  BGL_TRANSFORM_MATRIX m;
  Get_BGL_TRANSFORM_MATRIX(Write(b), m, 0);
  const vertex_rec src{1, 2, 3, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  vertex_rec dst;
  Get_BGL_VERTEX_TRANSFORM(src, m, dst);
  // 0 * 1 + 0 * 2 + 1 * 3 = 3. The translation of 100 in the matrix is not added.
  EXPECT_EQ(dst.x, 3.0f);   // q[0][0]x + q[1][0]y + q[2][0]z
  EXPECT_EQ(dst.y, 2.0f);
  EXPECT_EQ(dst.z, -1.0f);  // q[0][2]x + q[1][2]y + q[2][2]z
  EXPECT_EQ(dst.nx, 0.1f);
  EXPECT_EQ(dst.nz, 0.3f);
  EXPECT_EQ(dst.tu, 0.4f);
  EXPECT_EQ(dst.tv, 0.5f);
  vertex_rec same = src;
  // The new coordinates must be worked out from the old ones before any is stored. If x were
  // overwritten first, z would come out as -3 instead of -1.
  Get_BGL_VERTEX_TRANSFORM(same, m, same);  // in place
  EXPECT_EQ(same.x, 3.0f);
  EXPECT_EQ(same.z, -1.0f);
}

}  // namespace
}  // namespace zarc
