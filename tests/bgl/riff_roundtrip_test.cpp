// Every fixed record and fixed part of the FS2000, FS2002, FS2004 and CFS2 formats: the
// builder writes it field by field, the reader takes it apart, the writer (where there is one)
// puts it back byte for byte, and its length is the one the opcode catalogue gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/OS.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLFS90.h"
#include "builder/Builder.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

// Each row of Cases() describes one record type by a builder, a reader, a writer and a check of
// its fields, and Case() wraps them in functions that no longer mention the type. Two
// parameterized tests can therefore run over all rows. The first places a record between foreign
// bytes, reads it, writes it over a blanked copy and compares the files. The second cuts the file
// short and expects zeros for the missing bytes. A null reader or writer marks a record that has
// none, and the step concerned is left out.
template <class T>
using Getter = void (*)(std::string_view, T&, int32_t);
// Takes the record as const, so a writer cannot alter the values that the field check has just
// seen.
template <class T>
using Putter = void (*)(std::string_view, const T&, int32_t);

// Holds no type parameter, which lets records of different types stand in one vector and share the
// same test body.
struct RecordCase {
  std::string name;
  // Written by hand in each row. The test compares it with the size the builder produces and with
  // layout_size, so three independent sources must agree.
  size_t length;  // bytes on file, as the catalogue gives them
  // Appends the record to the bytes it is given.
  std::function<void(Bytes&)> build;
  // Reads the record at pos of in, checks its fields and, when the record has a writer,
  // writes it at pos of out; false when there is no writer.
  std::function<bool(const std::string& in, const std::string& out, int32_t pos)> run;
  // Reads the record at pos into one whose every byte was 0xFF and returns its bytes as the
  // layout writes them (empty when the record has no reader).
  std::function<std::vector<u8>(const std::string& in, int32_t pos)> read_over_stale;
  // The size of the record's layout, kSize<T>, kept as a number because the type is gone once the
  // row is built.
  size_t layout_size;
};

// T is named at each call, since neither a null reader or writer nor a generic lambda gives the
// compiler anything to deduce it from.
template <class T>
RecordCase Case(std::string name, size_t length, std::function<void(Bytes&)> build,
                Getter<T> get, Putter<T> put, std::function<void(const T&)> fields) {
  RecordCase c{std::move(name), length, std::move(build), nullptr, nullptr, kSize<T>};
  // The functions are captured by value because the row outlives this call.
  c.run = [get, put, fields](const std::string& in, const std::string& out, int32_t pos) {
    // Starts from zeros, so a field that the reader does not set cannot hold chance values.
    T rec{};
    if (get != nullptr) {
      get(in, rec, pos);
      // The field checks run only after a read. A record without a reader has nothing to check.
      fields(rec);
    }
    // Tells the test that the output file was not written, so it must not be compared.
    if (put == nullptr) return false;
    put(out, rec, pos);
    return true;
  };
  // The return type is spelled out because the braces in the return statements do not name one.
  c.read_over_stale = [get](const std::string& in, int32_t pos) -> std::vector<u8> {
    if (get == nullptr) return {};
    std::array<u8, kSize<T>> stale;
    stale.fill(0xFF);
    // Goes through the layout so that each field starts with all its bits set. A byte that the
    // reader leaves alone then comes back as 0xFF instead of the zero expected.
    T rec = FromBytes<T>(stale.data());
    get(in, rec, pos);
    // Comparing the bytes of the layout leaves out any padding that the struct has in memory.
    const auto bytes = ToBytes(rec);
    return {bytes.begin(), bytes.end()};
  };
  return c;
}

// Stops at the first zero byte or at the end of the array. Tags such as RIFF fill their four
// characters without a terminator, so they cannot be read as C strings.
std::string Text(const auto& chars) {
  return std::string(chars.begin(), std::find(chars.begin(), chars.end(), '\0'));
}

// The values in a row differ from each other, and many are negative or large, so that swapped
// fields, a wrong width or a wrong sign show up in the checks.
std::vector<RecordCase> Cases() {
  using namespace test;
  std::vector<RecordCase> v;
  // ---- FS2000 -------------------------------------------------------------------------------
  v.push_back(Case<BGL_VAR_BASE32>(
      "VAR_BASE32", 6, [](Bytes& b) { var_base32(b, -123456); }, Get_BGL_VAR_BASE32,
      Put_BGL_VAR_BASE32, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x89);
        // -123456 does not fit in 16 bits, so this also proves that the whole 32-bit value is read
        // with its sign.
        EXPECT_EQ(r.address, -123456);
      }));
  v.push_back(Case<BGL_CALL32>(
      "CALL32", 6, [](Bytes& b) { call32(b, 0x12345678); }, Get_BGL_CALL32, Put_BGL_CALL32,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x8A);
        EXPECT_EQ(r.call, 0x12345678);
      }));
  v.push_back(Case<BGL_VFILE_MARKER>(
      "VFILE_MARKER", 4, [](Bytes& b) { vfile_marker(b, -300); }, Get_BGL_VFILE_MARKER,
      Put_BGL_VFILE_MARKER, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x8E);
        // A negative offset shows that the two bytes after the opcode are read as a signed number.
        EXPECT_EQ(r.offset, -300);
      }));
  v.push_back(Case<BGL_ALPHA>(
      "ALPHA", 6, [](Bytes& b) { alpha(b, 0x7F000001); }, Get_BGL_ALPHA, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x8F);
        EXPECT_EQ(r.value, 0x7F000001);
      }));
  v.push_back(Case<RESERVED_0x93>(
      "RESERVED_0x93", 4, [](Bytes& b) { reserved_0x93(b, 0xBEEF); }, Get_RESERVED_0x93,
      nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x93);
        // The top bit of 0xBEEF is set, so a signed 16-bit field would give a negative number and
        // fail here.
        EXPECT_EQ(r.data, 0xBEEF);
      }));
  v.push_back(Case<BGL_CRASH_START>(
      "CRASH_START", 6, [](Bytes& b) { crash_start(b, 0x4321, 77); }, Get_BGL_CRASH_START,
      Put_BGL_CRASH_START, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x96);
        EXPECT_EQ(r.length, 0x4321);
        EXPECT_EQ(r.ground_radius, 77);
      }));
  v.push_back(Case<BGL_CRASH_SPHERE>(
      "CRASH_SPHERE", 6, [](Bytes& b) { crash_sphere(b, -40, 900); }, Get_BGL_CRASH_SPHERE,
      nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x97);
        EXPECT_EQ(r.outside, -40);
        EXPECT_EQ(r.radius, 900);
      }));
  v.push_back(Case<BGL_CRASH_BOX>(
      "CRASH_BOX", 22,
      [](Bytes& b) { crash_box(b, 50, {1, -2, 3}, {4, 5, -6}, {7, 8, -9}); },
      Get_BGL_CRASH_BOX, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x98);
        EXPECT_EQ(r.outside, 50);
        // One or two members of each triple are checked. The nine numbers in the row are all
        // different, so a shift by one field is noticed.
        EXPECT_EQ(r.center_bias.y, -2);
        EXPECT_EQ(r.rectangle.z, -6);
        EXPECT_EQ(r.pbh.pitch, 7);
        EXPECT_EQ(r.pbh.heading, -9);
      }));
  v.push_back(Case<BGL_SET_CRASH>(
      "SET_CRASH", 4, [](Bytes& b) { set_crash(b, 3); }, Get_BGL_SET_CRASH, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x99);
        EXPECT_EQ(r.ctype, 3);
      }));
  v.push_back(Case<BGL_INTERPOLATE>(
      "INTERPOLATE", 20,
      [](Bytes& b) { interpolate(b, {-1000, 0x1111, 2000, 0x2222, -3000, 0x3333}); },
      Get_BGL_INTERPOLATE, Put_BGL_INTERPOLATE, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x9E);
        // The bases carry signs and the variable numbers do not. Each base is followed by its
        // variable, and the six values are distinct, so a mixed-up pair fails.
        EXPECT_EQ(r.vinput_base, -1000);
        EXPECT_EQ(r.vinput, 0x1111);
        EXPECT_EQ(r.voutput_base, 2000);
        EXPECT_EQ(r.voutput, 0x2222);
        EXPECT_EQ(r.vtable_base, -3000);
        EXPECT_EQ(r.vtable, 0x3333);
      }));
  v.push_back(Case<BGL_OVERRIDE>(
      "OVERRIDE", 6, [](Bytes& b) { override_rec(b, 98765); }, Get_BGL_OVERRIDE, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0x9F);
        EXPECT_EQ(r.vbase, 98765);
      }));
  v.push_back(Case<BGL_SPRITE_VICALL>(
      "SPRITE_VICALL", 22,
      [](Bytes& b) { sprite_vicall(b, -22, {1, 2, 3}, {4, 5, 6}, 0x70, 0x72, 0x74); },
      Get_BGL_SPRITE_VICALL, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xA7);
        EXPECT_EQ(r.call, -22);
        // z is the last of its triple and bank the middle one of the next, so together they fix
        // where both triples lie.
        EXPECT_EQ(r.offset.z, 3);
        EXPECT_EQ(r.pbh.bank, 5);
        EXPECT_EQ(r.vpitch, 0x70);
        EXPECT_EQ(r.vheading, 0x74);
      }));
  v.push_back(Case<BGL_IFIN_INSTANCED_BOX_PLANE>(
      "IFIN_INSTANCED_BOX_PLANE", 22,
      [](Bytes& b) { ifin_instanced_box_plane(b, 60, {1, 2, 3}, {10, 20, 30}, {0, 0, -1}); },
      Get_BGL_IFIN_INSTANCED_BOX_PLANE, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xA9);
        EXPECT_EQ(r.fail, 60);
        EXPECT_EQ(r.size.y, 20);
        EXPECT_EQ(r.rotation.heading, -1);
      }));
  v.push_back(Case<BGL_NEW_RUNWAY>(
      "NEW_RUNWAY", 4, [](Bytes& b) { new_runway(b, 4); }, Get_BGL_NEW_RUNWAY, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xAA);
        // The length helper is compared here instead of a field.
        EXPECT_EQ(BGL_NEW_RUNWAY_Length(r), 4);
      }));
  v.push_back(Case<BGL_ZBIAS>(
      "ZBIAS", 4, [](Bytes& b) { zbias(b, 2); }, Get_BGL_ZBIAS, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xAC);
        EXPECT_EQ(r.zbias, 2);
      }));
  v.push_back(Case<BGL_ANIMATE>(
      "ANIMATE", 30,
      [](Bytes& b) { animate(b, {-4, 0x0C30, 1500, -1500, 1.5f, -2.25f, 1e6f}); },
      Get_BGL_ANIMATE, Put_BGL_ANIMATE, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xAD);
        EXPECT_EQ(r.vinput_base, -4);
        EXPECT_EQ(r.vinput, 0x0C30);
        EXPECT_EQ(r.vtable_base, 1500);
        EXPECT_EQ(r.vtable, -1500);
        // 1.5, -2.25 and 1e6 have exact binary forms, so the floats can be compared for equality.
        EXPECT_EQ(r.ax, 1.5f);
        EXPECT_EQ(r.ay, -2.25f);
        EXPECT_EQ(r.az, 1e6f);
      }));
  // The record is an opcode alone, with no reader and no writer. Only its length is checked, and
  // the test with cut files skips it.
  v.push_back(Case<BGL_TRANSFORM_END>(
      "TRANSFORM_END", 2, [](Bytes& b) { transform_end(b); }, nullptr, nullptr,
      [](const auto&) {}));
  v.push_back(Case<BGL_TRANSFORM_MATRIX>(
      "TRANSFORM_MATRIX", 50,
      [](Bytes& b) { transform_matrix(b, 1, 2, 3, {{{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}}); },
      Get_BGL_TRANSFORM_MATRIX, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xAF);
        // The opcode takes 2 bytes and the three translations 12, so tz is at offset 10 and the
        // matrix starts at 14.
        EXPECT_EQ(r.tz, 3.0f);
        EXPECT_EQ(r.q[0][0], 11.0f);  // record offset 14
        // Third float of the first row, at offset 14 + 2 * 4 = 22. Reading by columns would give
        // 31 here.
        EXPECT_EQ(r.q[0][2], 13.0f);  // row by row
        EXPECT_EQ(r.q[1][1], 22.0f);  // offset 30
        EXPECT_EQ(r.q[2][2], 33.0f);  // offset 46
      }));
  v.push_back(Case<BGL_LIGHT>(
      "LIGHT", 44,
      [](Bytes& b) { light(b, {5, 1, 2, 3, -7, 0.5f, 0.25f, int32_t(0xFF00FF00), 9, 8, 7}); },
      Get_BGL_LIGHT, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB2);
        EXPECT_EQ(r.light_type, 5);
        EXPECT_EQ(r.lz, 3.0f);
        EXPECT_EQ(r.reserved1, -7);
        EXPECT_EQ(r.reserved3, 0.25f);
        // The constant is too large for a positive int32_t, so both the builder's argument and the
        // expected value are cast to the same negative number.
        EXPECT_EQ(r.color, int32_t(0xFF00FF00));
        EXPECT_EQ(r.rx, 9.0f);
        EXPECT_EQ(r.rz, 7.0f);
      }));
  v.push_back(Case<BGL_IFINF1>(
      "IFINF1", 16, [](Bytes& b) { ifinf1(b, -70000, 0x0C30, -0.5f, 0.75f); }, Get_BGL_IFINF1,
      Put_BGL_IFINF1, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB3);
        // -70000 lies outside the 16-bit range, which shows that this jump distance takes four
        // bytes.
        EXPECT_EQ(r.fail, -70000);
        EXPECT_EQ(r.varsID, 0x0C30);
        EXPECT_EQ(r.low, -0.5f);
        EXPECT_EQ(r.high, 0.75f);
      }));
  // ---- FS2002 fixed records and fixed parts of the lists ------------------------------------
  v.push_back(Case<BGL_TEXTURE_SIZE>(
      "TEXTURE_SIZE", 6, [](Bytes& b) { texture_size(b, 256); }, Get_BGL_TEXTURE_SIZE, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB4);
        EXPECT_EQ(r.size, 256);
      }));
  v.push_back(Case<BGL_SET_MATERIAL>(
      "SET_MATERIAL", 6, [](Bytes& b) { set_material(b, 3, -1); }, Get_BGL_SET_MATERIAL,
      Put_BGL_SET_MATERIAL, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB8);
        EXPECT_EQ(r.material_index, 3);
        // -1 must come back as a negative number, not as 65535.
        EXPECT_EQ(r.texture_index, -1);
      }));
  v.push_back(Case<BGL_BEGIN>(
      "BEGIN", 6, [](Bytes& b) { bgl_begin(b, 0x0800); }, Get_BGL_BEGIN, Put_BGL_BEGIN,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xBC);
        EXPECT_EQ(r.version, 0x0800);
      }));
  v.push_back(Case<BGL_END>("END", 2, [](Bytes& b) { bgl_end(b); }, nullptr, nullptr,
                            [](const auto&) {}));
  // No vertex is written, only the header with a count of 40000. The header reader must not depend
  // on the entries being there.
  v.push_back(Case<BGL_LIST_HEAD>(
      "VERTEX_LIST header", 8, [](Bytes& b) { vertex_list(b, {}, 40000); },
      Get_BGL_VERTEX_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB5);
        // 40000 is above 32767, so the count must be unsigned.
        EXPECT_EQ(r.count, 40000);
        EXPECT_EQ(BGL_VERTEX_LIST_Length(r), 8 + 32 * 40000);
      }));
  v.push_back(Case<BGL_LIST_HEAD>(
      "MATERIAL_LIST header", 8, [](Bytes& b) { material_list(b, {}, 3); },
      Get_BGL_MATERIAL_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB6);
        EXPECT_EQ(BGL_MATERIAL_LIST_Length(r), 8 + 68 * 3);
      }));
  v.push_back(Case<BGL_LIST_HEAD>(
      "TEXTURE_LIST header", 8, [](Bytes& b) { texture_list(b, {}, 65535); },
      Get_BGL_TEXTURE_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB7);
        EXPECT_EQ(BGL_TEXTURE_LIST_Length(r), 8 + 80 * 65535);  // 32-bit
      }));
  v.push_back(Case<BGL_DRAW_LIST_HEAD>(
      "DRAW_TRIANGLE_LIST header", 8, [](Bytes& b) { triangle_list(b, 10, 20, {}, 7); },
      Get_BGL_DRAW_TRIANGLE_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB9);
        EXPECT_EQ(r.vertex_start, 10);
        EXPECT_EQ(r.vertex_count, 20);
        EXPECT_EQ(r.index_count, 7);
        // The seventh index is left out: 8 + 2 * 6 = 20.
        EXPECT_EQ(BGL_DRAW_TRIANGLE_LIST_Length(r), 20);  // two whole triangles
      }));
  v.push_back(Case<BGL_DRAW_LIST_HEAD>(
      "DRAW_LINE_LIST header", 8, [](Bytes& b) { line_list(b, 0, 4, {}, 5); },
      Get_BGL_DRAW_LINE_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xBA);
        // Five indices make two lines of 4 bytes each, 16 bytes in all.
        EXPECT_EQ(BGL_DRAW_LINE_LIST_Length(r), 8 + 4 * 2);
      }));
  v.push_back(Case<BGL_DRAW_LIST_HEAD>(
      "DRAW_POINT_LIST header", 8, [](Bytes& b) { point_list(b, 0, 4, {}, 5); },
      Get_BGL_DRAW_POINT_LIST_Header, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xBB);
        // Each point takes a single index, so nothing is rounded off: 8 + 2 * 5 = 18.
        EXPECT_EQ(BGL_DRAW_POINT_LIST_Length(r), 8 + 2 * 5);
      }));
  // ---- RIFF sections --------------------------------------------------------------------------
  v.push_back(Case<MDL_FILE_HEADER>(
      "MDL_FILE_HEADER", 52,
      [](Bytes& b) {
        // The first number is stored as the RIFF length just as it is given. It need not match the
        // size of the test file.
        riff_header(b, 0x1234, {.reserved1 = 1, .reserved2 = 2, .size_radius = 3, .reserved3 = 4,
                                .reserved4 = 5, .params_length = 0x200, .build_number = 99});
      },
      Get_MDL_FILE_HEADER, Put_MDL_FILE_HEADER, [](const auto& r) {
        EXPECT_EQ(Text(r.RIFF_name), "RIFF");
        EXPECT_EQ(r.RIFF_length, 0x1234);
        EXPECT_EQ(Text(r.MDL8_name), "MDL8");
        EXPECT_EQ(Text(r.MDLH_name), "MDLH");
        // The header has 20 bytes of names and lengths in front of this block of 32, which makes
        // the 52 bytes of the row.
        EXPECT_EQ(r.MDLH_length, 32);
        EXPECT_EQ(r.MDLH.reserved1, 1);
        EXPECT_EQ(r.MDLH.size_radius, 3);
        EXPECT_EQ(r.MDLH.reserved4, 5);
        EXPECT_EQ(r.MDLH.params_length, 0x200);
        // Not among the values passed in the row: the builder supplies the product code itself.
        EXPECT_EQ(Text(r.MDLH.product_code), "FS80");
        EXPECT_EQ(r.MDLH.build_number, 99);
      }));
  v.push_back(Case<MDL_BGLS_REC>(
      "MDL_BGLS_REC", 8, [](Bytes& b) { b.str("BGL ").s32(777); }, Get_MDL_BGLS_REC,
      Put_MDL_BGLS_REC, [](const auto& r) {
        // The trailing space belongs to the four-character name and must survive the reading.
        EXPECT_EQ(Text(r.BGLS_name), "BGL ");
        EXPECT_EQ(r.BGLS_length, 777);
      }));
  // ---- FS2004 -------------------------------------------------------------------------------
  v.push_back(Case<BGL_0xB1>(
      "0xB1", 22, [](Bytes& b) { op_0xB1(b, "wing_left"); }, Get_BGL_0xB1, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xB1);
        // The name is shorter than its field of 20 bytes, so the text is taken up to the first
        // zero.
        EXPECT_EQ(Text(r.partname), "wing_left");
      }));
  v.push_back(Case<BGL_0xBF>("0xBF", 2, [](Bytes& b) { op_0xBF(b); }, nullptr, nullptr,
                             [](const auto&) {}));
  v.push_back(Case<BGL_0xC0>(
      "0xC0", 4, [](Bytes& b) { op_0xC0(b, -5); }, Get_BGL_0xC0, nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xC0);
        EXPECT_EQ(r.data, -5);
      }));
  v.push_back(Case<BGL_0xC1>(
      "0xC1", 16, [](Bytes& b) { op_0xC1(b, 1, 2, 3, 4, 0xEE); }, Get_BGL_0xC1, nullptr,
      [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xC1);
        EXPECT_EQ(r.data1, 1);
        EXPECT_EQ(r.data3, 3);
        // The last byte of the filler is checked, and data4 behind it proves that the filler has
        // the right length.
        EXPECT_EQ(r.reserved1[3], 0xEE);
        EXPECT_EQ(r.data4, 4);
        EXPECT_EQ(r.reserved2[1], 0xEE);
      }));
  v.push_back(Case<BGL_0xC2>(
      "0xC2", 26, [](Bytes& b) { op_0xC2(b, 0x1001, 0x2002, 0x3003, 0x77); }, Get_BGL_0xC2,
      nullptr, [](const auto& r) {
        EXPECT_EQ(r.opcode, 0xC2);
        EXPECT_EQ(r.data1, 0x1001);
        EXPECT_EQ(r.data2, 0x2002);
        EXPECT_EQ(r.data3, 0x3003);
        // The last byte of the record: the filler runs up to offset 25.
        EXPECT_EQ(r.reserved4[5], 0x77);
      }));
  return v;
}

// Each case gets a new temporary folder, so the tests can use fixed file names.
class RecordRoundTrip : public ::testing::TestWithParam<RecordCase> {
 protected:
  void SetUp() override { Reset_OS(); }
  void TearDown() override { Reset_OS(); }
  TempDir dir;
};

// The expectations on the fields are inside run, so a failure there is reported under the name of
// the case as well.
TEST_P(RecordRoundTrip, ReadsFieldsWritesBackSameBytesAndHasCatalogueLength) {
  const RecordCase& c = GetParam();
  constexpr int32_t pos = 7;  // the record sits between foreign bytes
  Bytes record;
  c.build(record);
  // Stops the test at once, because the files below are laid out with this size.
  ASSERT_EQ(record.size(), c.length);
  EXPECT_EQ(c.layout_size, c.length);
  Bytes file;
  file.fill(pos, 0xA5).append(record).fill(5, 0x5A);
  Bytes blank = file;
  // The record's place in the output gets a filler while the bytes around it are already right.
  // The files match only if the writer fills each byte of the record and touches none outside it.
  for (size_t i = 0; i < record.size(); ++i) blank.data()[pos + i] = 0xEE;
  const std::string in = dir.write("IN.BIN", file);
  const std::string out = dir.write("OUT.BIN", blank);
  // False means that the record has no writer, and the output then still holds the filler.
  if (c.run(in, out, pos)) {
    EXPECT_EQ(test::ReadFileBytes(out), file.data());
  }
  EXPECT_EQ(test::ReadFileBytes(in), file.data());  // reading changes nothing
}

// The record is read over old contents, so a reader that simply stops at the end of the file would
// leave 0xFF bytes behind and fail.
TEST_P(RecordRoundTrip, ReadsZerosWhereTheFileEndsNeverStaleBytes) {
  const RecordCase& c = GetParam();
  Bytes record;
  c.build(record);
  // An empty file, a file with the opcode or the first two bytes only, and one that lacks just the
  // last byte, which cuts through the last field.
  for (size_t keep : {size_t(0), size_t(2), record.size() - 1}) {
    // truncate works on a copy, since the whole record is needed again for the next length and for
    // the expected bytes.
    const std::string cut = dir.write("CUT" + std::to_string(keep) + ".BIN", Bytes(record).truncate(keep));
    const std::vector<u8> got = c.read_over_stale(cut, 0);
    // Leaves the test on the first pass, as the missing reader does not depend on the length.
    if (got.empty()) GTEST_SKIP() << "no reader";
    std::vector<u8> want = record.data();
    // The bytes that are left keep their values, even in a field that is cut in two, and the rest
    // must be zero.
    std::fill(want.begin() + std::ptrdiff_t(keep), want.end(), u8(0));
    EXPECT_EQ(got, want) << keep << " bytes left";
  }
}

INSTANTIATE_TEST_SUITE_P(Fs2000To2004, RecordRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique in the suite. "VERTEX_LIST header"
                           // becomes "VERTEX_LIST_header".
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace zarc
