// Every fixed classic record: the builder writes it, the reader reads its fields, the writer
// puts it back byte for byte, and its length agrees with the catalogue.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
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

// Signature shared by the named readers and AnyGet: file path, record to fill, byte position. A
// plain function pointer lets both kinds be passed to Case the same way.
template <class T>
using GetFn = void (*)(std::string_view, T&, int32_t);
// The writing counterpart. It takes the record as const, so a writer cannot change what was read
// before the bytes are compared.
template <class T>
using PutFn = void (*)(std::string_view, const T&, int32_t);

// Records without a named reader or writer go through the layout directly.
template <class T>
void AnyGet(std::string_view path, T& rec, int32_t pos) {
  // Takes no account of the opcode: the layout of T alone decides how the bytes at pos are read.
  GetRecord(path, rec, pos);
}
template <class T>
void AnyPut(std::string_view path, const T& rec, int32_t pos) {
  // Also used for records that have a named reader but are listed here without a named writer,
  // such as BGL_SPNT.
  PutRecord(path, rec, pos);
}

// One row of the test table with the record type hidden. T survives only inside the closures that
// Case makes, which lets records of unrelated layouts sit in one vector and run through one loop.
struct RecordCase {
  std::string name;
  // When empty, the test skips both catalogue checks. BGL_SET_WEATHER leaves it empty as well,
  // although its check expects opcode 0x57.
  std::optional<uint8_t> opcode;  // its catalogue entry (none for scenery headers)
  // Passed to both catalogue lookups. It matters where one opcode stands for two layouts: 0x4A is
  // BGL_LANDING_LIGHTS_VICALL with 3 and OBSOLETE_0x4A with 7.
  uint16_t fsver = 0;
  // Must append the bare record and nothing else, because the number of bytes it adds is compared
  // with size.
  std::function<void(Bytes&)> build;
  // Taken from kSize<T>, then held against two independent sources: the bytes the builder produced
  // and the length in the catalogue.
  size_t size = 0;  // the record's layout length
  // Reads from one file and writes to the other at the same pos, so the two files must have the
  // same arrangement around the record.
  std::function<void(std::string_view in, std::string_view out, int32_t pos)> copy;
  // Reads the record afresh and runs the field expectations on it, without relying on copy having
  // run.
  std::function<void(std::string_view in, int32_t pos)> check;
};

// Turns typed functions into an untyped RecordCase. Callers have to spell out T, since it cannot
// be deduced from a lambda handed to a std::function parameter; once T is given, the lambdas
// convert by themselves.
template <class T>
RecordCase Case(std::string name, std::optional<uint8_t> opcode,
                std::function<void(Bytes&)> build, GetFn<T> get, PutFn<T> put,
                std::function<void(const T&)> check, uint16_t fsver = 0) {
  RecordCase c;
  c.name = std::move(name);
  c.opcode = opcode;
  c.fsver = fsver;
  c.build = std::move(build);
  c.size = kSize<T>;
  // The function pointers are captured by value because the closure is called long after this
  // function has returned.
  c.copy = [get, put](std::string_view in, std::string_view out, int32_t pos) {
    T rec;
    get(in, rec, pos);
    put(out, rec, pos);
  };
  // Holds its own copy of the typed check, and reads into a local record, so nothing is shared
  // between the check and copy steps.
  c.check = [get, check](std::string_view in, int32_t pos) {
    T rec;
    get(in, rec, pos);
    check(rec);
  };
  return c;
}

// Eighteen different bytes in three groups of six: lat gets 1 to 6, lon 7 to 12 and alt 13 to 18.
// A group that is shifted or swapped therefore shows, for example as lon[0] not being 7.
const test::Lla48 kLla = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// Builds the table of cases. To add a record, give the builder values that differ from field to
// field, with negative ones for signed fields, so that swapped fields or a lost sign cannot pass.
// The checks may name just some of the fields, because the byte comparison in the test covers the
// rest.
std::vector<RecordCase> Cases() {
  using namespace test;
  std::vector<RecordCase> v;
  // These opcodes share one layout that has no field to check but the opcode. The lambdas copy op,
  // since the loop variable is gone by the time they run.
  for (uint16_t op : {0x00, 0x02, 0x05, 0x09, 0x22, 0x38, 0x76, 0x7D})
    v.push_back(Case<BGL_OPCODE_REC>(
        "opcode only " + std::to_string(op), uint8_t(op), [op](Bytes& b) { opcode_only(b, op); },
        AnyGet<BGL_OPCODE_REC>, AnyPut<BGL_OPCODE_REC>,
        [op](const BGL_OPCODE_REC& r) { EXPECT_EQ(r.opcode, op); }));
  v.push_back(Case<BGL_SPNT>(
      "SPNT", 0x06, [](Bytes& b) { spnt(b, {-1, 2, -3}); }, Get_BGL_SPNT, AnyPut<BGL_SPNT>,
      [](const BGL_SPNT& r) {
        EXPECT_EQ(r.opcode, 0x06);
        EXPECT_EQ(r.point.x, -1);
        EXPECT_EQ(r.point.y, 2);
        EXPECT_EQ(r.point.z, -3);
      }));
  v.push_back(Case<BGL_CPNT>(
      "CPNT", 0x07, [](Bytes& b) { cpnt(b, {7, 8, 9}); }, Get_BGL_CPNT, AnyPut<BGL_CPNT>,
      [](const BGL_CPNT& r) { EXPECT_EQ(r.point.z, 9); }));
  // -300 does not fit in a signed byte, so a jump that lost its high byte or its sign would not
  // compare equal.
  v.push_back(Case<BGL_JUMP>(
      "JUMP", 0x0D, [](Bytes& b) { jump(b, -300); }, Get_BGL_JUMP, Put_BGL_JUMP,
      [](const BGL_JUMP& r) { EXPECT_EQ(r.jump, -300); }));
  // The index has to come back as 65534. Read as a signed 16-bit value it would be -2 and the
  // comparison would fail.
  v.push_back(Case<BGL_STRRES>(
      "STRRES", 0x0F, [](Bytes& b) { strres(b, 0xFFFE); }, Get_BGL_STRRES, AnyPut<BGL_STRRES>,
      [](const BGL_STRRES& r) { EXPECT_EQ(r.index, 0xFFFE); }));
  // Here the field check looks at the opcode alone; the value 12 is covered by the byte comparison
  // after the copy.
  v.push_back(Case<BGL_CNTRES>(
      "CNTRES", 0x10, [](Bytes& b) { cntres(b, 12); }, Get_BGL_CNTRES, AnyPut<BGL_CNTRES>,
      [](const BGL_CNTRES& r) { EXPECT_EQ(r.opcode, 0x10); }));
  v.push_back(Case<BGL_SCOLOR>(
      "SCOLOR", 0x14, [](Bytes& b) { color16(b, 0x14, 0xF0E1); }, AnyGet<BGL_SCOLOR>,
      AnyPut<BGL_SCOLOR>, [](const BGL_SCOLOR& r) { EXPECT_EQ(r.color, 0xF0E1); }));
  using ColorGet = GetFn<BGL_SCOLOR>;
  // Three opcodes use the BGL_SCOLOR layout but have a reader each, so each opcode is paired with
  // its own. The explicit pair type is needed for the braced list to have a type.
  for (auto [op, get] : {std::pair<uint16_t, ColorGet>{0x50, Get_BGL_GCOLOR},
                         {0x51, Get_BGL_NEW_LCOLOR},
                         {0x52, Get_BGL_NEW_SCOLOR}})
    v.push_back(Case<BGL_SCOLOR>(
        "color " + std::to_string(op), uint8_t(op), [op](Bytes& b) { color16(b, op, 0x1234); },
        get, AnyPut<BGL_SCOLOR>, [op](const BGL_SCOLOR& r) {
          EXPECT_EQ(r.opcode, op);
          EXPECT_EQ(r.color, 0x1234);
        }));
  v.push_back(Case<BGL_TEXTURE>(
      "TEXTURE", 0x18, [](Bytes& b) { texture(b, "ROOF.BMP", 3, -4, 5, -6); }, Get_BGL_TEXTURE,
      AnyPut<BGL_TEXTURE>, [](const BGL_TEXTURE& r) {
        EXPECT_EQ(r.index, 3);
        EXPECT_EQ(r.bias_x, -4);
        EXPECT_EQ(r.free, 5);
        EXPECT_EQ(r.bias_z, -6);
        // The name fills all eight characters, so the string is built with an explicit count and
        // the zero after it is checked separately at index 8.
        EXPECT_EQ(std::string(r.name.data(), 8), "ROOF.BMP");
        EXPECT_EQ(r.name[8], 0);
      }));
  v.push_back(Case<BGL_HAZE>(
      "HAZE", 0x1E, [](Bytes& b) { haze(b, 77); }, Get_BGL_HAZE, AnyPut<BGL_HAZE>,
      [](const BGL_HAZE& r) { EXPECT_EQ(r.factor, 77); }));
  // Each braced triple is a variable, its low bound and its high bound. The values run from 1 to 9
  // with the low bounds negative, so {4, -5, 6} must land in var2, low2 and high2.
  v.push_back(Case<BGL_IFIN3>(
      "IFIN3", 0x21, [](Bytes& b) { ifin3(b, 40, {1, -2, 3}, {4, -5, 6}, {7, -8, 9}); },
      Get_BGL_IFIN3, Put_BGL_IFIN3, [](const BGL_IFIN3& r) {
        EXPECT_EQ(r.fail, 40);
        EXPECT_EQ(r.var1, 1);
        EXPECT_EQ(r.low1, -2);
        EXPECT_EQ(r.high1, 3);
        EXPECT_EQ(r.var2, 4);
        EXPECT_EQ(r.low2, -5);
        EXPECT_EQ(r.high2, 6);
        EXPECT_EQ(r.var3, 7);
        EXPECT_EQ(r.low3, -8);
        EXPECT_EQ(r.high3, 9);
      }));
  using CallGet = GetFn<BGL_CALL>;
  using CallPut = PutFn<BGL_CALL>;
  // One layout and one builder serve three opcodes, but each has its own reader and writer.
  // Expecting r.opcode to equal op shows that the reader keeps the opcode found in the file.
  for (auto [op, get, put] : {std::tuple<uint16_t, CallGet, CallPut>{0x23, Get_BGL_CALL,
                                                                      Put_BGL_CALL},
                              {0x32, Get_BGL_ADDOBJ, Put_BGL_ADDOBJ},
                              {0x3F, Get_BGL_SHADOW_CALL, Put_BGL_SHADOW_CALL}})
    v.push_back(Case<BGL_CALL>(
        "call " + std::to_string(op), uint8_t(op), [op](Bytes& b) { call(b, -22, op); }, get,
        put, [op](const BGL_CALL& r) {
          EXPECT_EQ(r.opcode, op);
          EXPECT_EQ(r.call, -22);
        }));
  // The negative fail distance and low bound check that both are read as signed values.
  v.push_back(Case<BGL_IFIN1>(
      "IFIN1", 0x24, [](Bytes& b) { ifin1(b, -10, {0x2A, -100, 200}); }, Get_BGL_IFIN1,
      Put_BGL_IFIN1, [](const BGL_IFIN1& r) {
        EXPECT_EQ(r.fail, -10);
        EXPECT_EQ(r.locvar, 0x2A);
        EXPECT_EQ(r.low, -100);
        EXPECT_EQ(r.high, 200);
      }));
  v.push_back(Case<BGL_SEPARATION_PLANE>(
      "SEPARATION_PLANE", 0x25, [](Bytes& b) { separation_plane(b, 30, {1, -2, 3}, -70000); },
      Get_BGL_SEPARATION_PLANE, AnyPut<BGL_SEPARATION_PLANE>,
      [](const BGL_SEPARATION_PLANE& r) {
        EXPECT_EQ(r.alternate_jump, 30);
        EXPECT_EQ(r.normal.y, -2);
        // -70000 lies below the 16-bit minimum of -32768, so this holds only if the field is read
        // at more than 16 bits.
        EXPECT_EQ(r.dot_ref, -70000);
      }));
  v.push_back(Case<BGL_SETWRD>(
      "SETWRD", 0x26, [](Bytes& b) { setwrd(b, 0x33, -9); }, Get_BGL_SETWRD, AnyPut<BGL_SETWRD>,
      [](const BGL_SETWRD& r) {
        EXPECT_EQ(r.locvar, 0x33);
        EXPECT_EQ(r.value, -9);
      }));
  // Four different bytes, 12 34 56 78, make a wrong byte order or a dropped byte visible.
  v.push_back(Case<BGL_SCOLOR24>(
      "SCOLOR24", 0x2D, [](Bytes& b) { color24(b, 0x2D, 0x12345678); }, Get_BGL_SCOLOR24,
      AnyPut<BGL_SCOLOR24>, [](const BGL_SCOLOR24& r) { EXPECT_EQ(r.color, 0x12345678); }));
  v.push_back(Case<BGL_LCOLOR24>(
      "LCOLOR24", 0x2E, [](Bytes& b) { color24(b, 0x2E, -2); }, Get_BGL_LCOLOR24,
      AnyPut<BGL_LCOLOR24>, [](const BGL_LCOLOR24& r) {
        EXPECT_EQ(r.opcode, 0x2E);
        EXPECT_EQ(r.color, -2);
      }));
  // Samples one coordinate from each point: z of the first is 3 and x of the second is -4, which
  // places the two points in the right order.
  v.push_back(Case<BGL_RESROW>(
      "RESROW", 0x31, [](Bytes& b) { resrow(b, 5, 6, {1, 2, 3}, {-4, -5, -6}); },
      AnyGet<BGL_RESROW>, AnyPut<BGL_RESROW>, [](const BGL_RESROW& r) {
        EXPECT_EQ(r.starting, 5);
        EXPECT_EQ(r.count, 6);
        EXPECT_EQ(r.starting_point.z, 3);
        EXPECT_EQ(r.ending_point.x, -4);
      }));
  v.push_back(Case<BGL_INSTANCE>(
      "INSTANCE", 0x33, [](Bytes& b) { instance(b, 50, 1, 2, 3); }, AnyGet<BGL_INSTANCE>,
      AnyPut<BGL_INSTANCE>, [](const BGL_INSTANCE& r) {
        EXPECT_EQ(r.call, 50);
        EXPECT_EQ(r.rotation.pitch, 1);
        EXPECT_EQ(r.rotation.heading, 3);
      }));
  v.push_back(Case<BGL_SUPER_SCALE>(
      "SUPER_SCALE", 0x34, [](Bytes& b) { super_scale(b, 100, 2, 3, 15); }, Get_BGL_SUPER_SCALE,
      Put_BGL_SUPER_SCALE, [](const BGL_SUPER_SCALE& r) {
        EXPECT_EQ(r.fail, 100);
        EXPECT_EQ(r.range, 2);
        EXPECT_EQ(r.size, 3);
        EXPECT_EQ(r.super_scale, 15);
      }));
  v.push_back(Case<BGL_POINT>(
      "POINT", 0x37, [](Bytes& b) { point(b, {10, -20, 30}); }, Get_BGL_POINT, AnyPut<BGL_POINT>,
      [](const BGL_POINT& r) {
        EXPECT_EQ(r.x, 10);
        EXPECT_EQ(r.y, -20);
        EXPECT_EQ(r.z, 30);
      }));
  v.push_back(Case<BGL_IFMSK>(
      "IFMSK", 0x39, [](Bytes& b) { ifmsk(b, 8, 0x40, 0x8001); }, Get_BGL_IFMSK, Put_BGL_IFMSK,
      [](const BGL_IFMSK& r) {
        EXPECT_EQ(r.fail, 8);
        EXPECT_EQ(r.locvar, 0x40);
        // The mask has its top bit set and must stay 0x8001, that is 32769, so the field has to be
        // unsigned.
        EXPECT_EQ(r.mask, 0x8001);
      }));
  v.push_back(Case<BGL_VPOSITION>(
      "VPOSITION", 0x3A, [](Bytes& b) { vposition(b, 1000, 2, 3, 4, 0xFFFB); },
      Get_BGL_VPOSITION, Put_BGL_VPOSITION, [](const BGL_VPOSITION& r) {
        EXPECT_EQ(r.fail, 1000);
        EXPECT_EQ(r.range, 2);
        EXPECT_EQ(r.size, 3);
        EXPECT_EQ(r.index, 4);
        // The builder is given 0xFFFB, and the field reads it as signed: 65531 - 65536 = -5.
        EXPECT_EQ(r.locvar, -5);
      }));
  v.push_back(Case<BGL_VINSTANCE>(
      "VINSTANCE", 0x3B, [](Bytes& b) { vinstance(b, -8, 0x7C); }, Get_BGL_VINSTANCE,
      Put_BGL_VINSTANCE, [](const BGL_VINSTANCE& r) {
        EXPECT_EQ(r.call, -8);
        EXPECT_EQ(r.locvar, 0x7C);
      }));
  v.push_back(Case<BGL_POSITION>(
      "POSITION", 0x3C, [](Bytes& b) { position(b, 9, 8, 7, 6, kLla); }, AnyGet<BGL_POSITION>,
      AnyPut<BGL_POSITION>, [](const BGL_POSITION& r) {
        EXPECT_EQ(r.fail, 9);
        EXPECT_EQ(r.index, 6);
        EXPECT_EQ(r.lla.lat[0], 1);
        EXPECT_EQ(r.lla.lon[0], 7);
        EXPECT_EQ(r.lla.alt[5], 18);
      }));
  // Built by the same function as VPOSITION, with the opcode passed as the last argument in place
  // of its default.
  v.push_back(Case<BGL_SHADOW_VPOSITION>(
      "SHADOW_VPOSITION", 0x40, [](Bytes& b) { vposition(b, -6, 5, 4, 3, 0xABCD, 0x40); },
      Get_BGL_SHADOW_VPOSITION, Put_BGL_SHADOW_VPOSITION, [](const BGL_SHADOW_VPOSITION& r) {
        EXPECT_EQ(r.fail, -6);
        EXPECT_EQ(r.index, 3);
        // Unlike locvar in BGL_VPOSITION, this field is unsigned: 0xABCD stays 43981 rather than
        // turning negative.
        EXPECT_EQ(r.vlla, 0xABCD);
      }));
  // Shares the vinstance builder with VINSTANCE. The value 0x9000 has its top bit set and must
  // come back unsigned in vpbh.
  v.push_back(Case<BGL_SHADOW_VICALL>(
      "SHADOW_VICALL", 0x41, [](Bytes& b) { vinstance(b, 14, 0x9000, 0x41); },
      Get_BGL_SHADOW_VICALL, Put_BGL_SHADOW_VICALL, [](const BGL_SHADOW_VICALL& r) {
        EXPECT_EQ(r.call, 14);
        EXPECT_EQ(r.vpbh, 0x9000);
      }));
  v.push_back(Case<BGL_TEXTURE2>(
      "TEXTURE2", 0x43, [](Bytes& b) { texture2(b, "WALL.BMP", 60, 0, 0x81, 0, 0x00FF8040); },
      Get_BGL_TEXTURE2, AnyPut<BGL_TEXTURE2>, [](const BGL_TEXTURE2& r) {
        EXPECT_EQ(r.length, 60);
        EXPECT_EQ(r.characteristics, 0x81);
        EXPECT_EQ(r.color, 0x00FF8040);
        // Built without a count, so it depends on a zero byte following the name inside the array.
        EXPECT_EQ(std::string(r.name.data()), "WALL.BMP");
        // The length function must agree with the length stored in the record, which the builder
        // was told to set to 60.
        EXPECT_EQ(BGL_TEXTURE2_Length(r), 60);
      }));
  // After the point, each pair fills an angle and its v-prefixed partner: {4, -5} becomes pitch 4
  // and vpitch -5. The alternating signs show if the two are swapped.
  v.push_back(Case<BGL_POINT_VICALL>(
      "POINT_VICALL", 0x46,
      [](Bytes& b) { point_vicall(b, 22, {1, 2, 3}, {4, -5}, {6, -7}, {8, -9}); },
      Get_BGL_POINT_VICALL, Put_BGL_POINT_VICALL, [](const BGL_POINT_VICALL& r) {
        EXPECT_EQ(r.call, 22);
        EXPECT_EQ(r.z, 3);
        EXPECT_EQ(r.pitch, 4);
        EXPECT_EQ(r.vpitch, -5);
        EXPECT_EQ(r.bank, 6);
        EXPECT_EQ(r.vbank, -7);
        EXPECT_EQ(r.heading, 8);
        EXPECT_EQ(r.vheading, -9);
      }));
  // The trailing 3 is the fsver argument. It selects this reading of opcode 0x4A in the catalogue,
  // and without it the lookup would run with the default 0.
  v.push_back(Case<BGL_LANDING_LIGHTS_VICALL>(
      "LANDING_LIGHTS_VICALL", 0x4A, [](Bytes& b) { landing_lights(b, 12, 0x72, 1, 2, 3); },
      Get_BGL_LANDING_LIGHTS_VICALL, AnyPut<BGL_LANDING_LIGHTS_VICALL>,
      [](const BGL_LANDING_LIGHTS_VICALL& r) {
        EXPECT_EQ(r.offset, 12);
        EXPECT_EQ(r.offvar, 0x72);
        EXPECT_EQ(r.lx, 1);
        EXPECT_EQ(r.lz, 3);
      },
      3));
  // The same opcode with fsver 7, where the catalogue must give the length of this other layout.
  v.push_back(Case<OBSOLETE_0x4A>(
      "OBSOLETE_0x4A", 0x4A,
      [](Bytes& b) {
        std::array<uint8_t, 20> d{};
        // Numbers the bytes from 1 so that no payload byte is zero and each one tells its own
        // position.
        for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i + 1);
        obsolete_4a(b, d);
      },
      AnyGet<OBSOLETE_0x4A>, AnyPut<OBSOLETE_0x4A>,
      [](const OBSOLETE_0x4A& r) {
        // The data array of this record starts at the opcode itself. Two opcode bytes come first,
        // low byte first, so payload byte i lands in data[i + 2]: the 1 in data[2] and the 20 in
        // data[21].
        EXPECT_EQ(r.data[0], 0x4A);
        EXPECT_EQ(r.data[2], 1);
        EXPECT_EQ(r.data[21], 20);
      },
      7));
  // The builder takes the global before the local here, and the other way round for MOVE_G2L
  // below. The unlike values 0x0330 and -2 would expose a mix-up.
  v.push_back(Case<BGL_MOVE_L2G>(
      "MOVE_L2G", 0x4D, [](Bytes& b) { move_l2g(b, 0x0330, -2); }, Get_BGL_MOVE_L2G,
      AnyPut<BGL_MOVE_L2G>, [](const BGL_MOVE_L2G& r) {
        EXPECT_EQ(r.global, 0x0330);
        EXPECT_EQ(r.local, -2);
      }));
  v.push_back(Case<BGL_MOVE_G2L>(
      "MOVE_G2L", 0x4E, [](Bytes& b) { move_g2l(b, -3, 0x0440); }, Get_BGL_MOVE_G2L,
      AnyPut<BGL_MOVE_G2L>, [](const BGL_MOVE_G2L& r) {
        EXPECT_EQ(r.local, -3);
        EXPECT_EQ(r.global, 0x0440);
      }));
  v.push_back(Case<BGL_SURFACE_TYPE>(
      "SURFACE_TYPE", 0x55, [](Bytes& b) { surface_type(b, 1, 2, 300, 400, 500); },
      Get_BGL_SURFACE_TYPE, AnyPut<BGL_SURFACE_TYPE>, [](const BGL_SURFACE_TYPE& r) {
        EXPECT_EQ(r.surface_type, 1);
        EXPECT_EQ(r.surface_condition, 2);
        EXPECT_EQ(r.size_x, 300);
        EXPECT_EQ(r.size_z, 400);
        EXPECT_EQ(r.altitude, 500);
      }));
  v.push_back(Case<BGL_WEATHER_END>(
      "WEATHER_END", 0x56, [](Bytes& b) { weather_end(b, 0x1234); }, AnyGet<BGL_WEATHER_END>,
      AnyPut<BGL_WEATHER_END>, [](const BGL_WEATHER_END& r) { EXPECT_EQ(r.length, 0x1234); }));
  // No opcode is given, so the catalogue is not consulted for this record; its opcode 0x57 is
  // checked as an ordinary field instead.
  v.push_back(Case<BGL_SET_WEATHER>(
      "SET_WEATHER", std::nullopt, [](Bytes& b) { set_weather(b, 1, 2, 90.5f, 3, 4); },
      AnyGet<BGL_SET_WEATHER>, AnyPut<BGL_SET_WEATHER>, [](const BGL_SET_WEATHER& r) {
        EXPECT_EQ(r.opcode, 0x57);
        EXPECT_EQ(r.fixed, 1);
        EXPECT_EQ(r.wtype, 2);
        // 90.5 has an exact binary form, so comparing floats for equality is sound here.
        EXPECT_EQ(r.heading, 90.5f);
        EXPECT_EQ(r.scalar, 3);
        EXPECT_EQ(r.extra, 4);
      }));
  v.push_back(Case<BGL_IFSIZEV>(
      "IFSIZEV", 0x5F, [](Bytes& b) { ifsizev(b, 24, 500, 6); }, Get_BGL_IFSIZEV,
      Put_BGL_IFSIZEV, [](const BGL_IFSIZEV& r) {
        EXPECT_EQ(r.smaller, 24);
        EXPECT_EQ(r.real_size, 500);
        EXPECT_EQ(r.pixels_ref, 6);
      }));
  v.push_back(Case<BGL_LIBRARY_CALL>(
      "LIBRARY_CALL", 0x63, [](Bytes& b) { library_call(b, 2, {11, -12, 13, -14}); },
      Get_BGL_LIBRARY_CALL, AnyPut<BGL_LIBRARY_CALL>, [](const BGL_LIBRARY_CALL& r) {
        EXPECT_EQ(r.index, 2);
        EXPECT_EQ(r.library_id.id1, 11);
        EXPECT_EQ(r.library_id.id2, -12);
        EXPECT_EQ(r.library_id.id4, -14);
      }));
  v.push_back(Case<BGL_TMAP_LIGHT_SHADE>(
      "TMAP_LIGHT_SHADE", 0x68, [](Bytes& b) { tmap_light_shade(b, 1, 2, 3); },
      AnyGet<BGL_TMAP_LIGHT_SHADE>, AnyPut<BGL_TMAP_LIGHT_SHADE>,
      [](const BGL_TMAP_LIGHT_SHADE& r) {
        EXPECT_EQ(r.nx, 1);
        EXPECT_EQ(r.nz, 3);
      }));
  // The builder takes two corners, low then high, while the checks go axis by axis: x must give -1
  // and 1, y -2 and 2, z -3 and 3.
  v.push_back(Case<BGL_IFINBOXP>(
      "IFINBOXP", 0x73, [](Bytes& b) { ifinboxp(b, 16, {-1, -2, -3}, {1, 2, 3}); },
      Get_BGL_IFINBOXP, AnyPut<BGL_IFINBOXP>, [](const BGL_IFINBOXP& r) {
        EXPECT_EQ(r.outside, 16);
        EXPECT_EQ(r.low_x, -1);
        EXPECT_EQ(r.high_x, 1);
        EXPECT_EQ(r.low_y, -2);
        EXPECT_EQ(r.high_y, 2);
        EXPECT_EQ(r.low_z, -3);
        EXPECT_EQ(r.high_z, 3);
      }));
  v.push_back(Case<BGL_ADDCAT>(
      "ADDCAT", 0x74, [](Bytes& b) { addcat(b, 6, 8); }, Get_BGL_ADDCAT, AnyPut<BGL_ADDCAT>,
      [](const BGL_ADDCAT& r) {
        EXPECT_EQ(r.call, 6);
        EXPECT_EQ(r.category, 8);
      }));
  v.push_back(Case<BGL_SCALE_AGL>(
      "SCALE_AGL", 0x77, [](Bytes& b) { scale_agl(b, 32, 1, 2, 3, 0x00010000, kLla); },
      Get_BGL_SCALE_AGL, Put_BGL_SCALE_AGL, [](const BGL_SCALE_AGL& r) {
        EXPECT_EQ(r.fail, 32);
        EXPECT_EQ(r.range, 1);
        EXPECT_EQ(r.size, 2);
        EXPECT_EQ(r.index, 3);
        // 0x00010000 has its single set bit just above the low 16, so a reader that took two bytes
        // would see 0.
        EXPECT_EQ(r.scale, 0x00010000);
        EXPECT_EQ(r.lla.lat[5], 6);
        EXPECT_EQ(r.lla.alt[0], 13);
      }));
  // The setwrd builder again, with its opcode overridden; the first field is now read as gindex
  // instead of locvar.
  v.push_back(Case<BGL_SETWRD_GLOBAL>(
      "SETWRD_GLOBAL", 0x7E, [](Bytes& b) { setwrd(b, 0x0280, 5, 0x7E); },
      Get_BGL_SETWRD_GLOBAL, AnyPut<BGL_SETWRD_GLOBAL>, [](const BGL_SETWRD_GLOBAL& r) {
        EXPECT_EQ(r.gindex, 0x0280);
        EXPECT_EQ(r.value, 5);
      }));
  v.push_back(Case<OBSOLETE_0x81>(
      "OBSOLETE_0x81", 0x81, [](Bytes& b) { obsolete_81(b, 0xBEEF); }, Get_OBSOLETE_0x81,
      AnyPut<OBSOLETE_0x81>, [](const OBSOLETE_0x81& r) { EXPECT_EQ(r.data, 0xBEEF); }));
  // -100000 does not fit in 16 bits, which separates this record from BGL_JUMP.
  v.push_back(Case<BGL_JUMP32>(
      "JUMP32", 0x88, [](Bytes& b) { jump32(b, -100000); }, Get_BGL_JUMP32, Put_BGL_JUMP32,
      [](const BGL_JUMP32& r) { EXPECT_EQ(r.jump, -100000); }));
  // Scenery-file headers at a position.
  v.push_back(Case<FE_LATBAND_REL>(
      "FE_LATBAND_REL", std::nullopt, [](Bytes& b) { latband(b, -300, 400, 10, 0x55); },
      Get_FE_LATBAND_REL, Put_FE_LATBAND_REL, [](const FE_LATBAND_REL& r) {
        EXPECT_EQ(r.opcode, 0x15);
        EXPECT_EQ(r.latmin, -300);
        EXPECT_EQ(r.latmax, 400);
        EXPECT_EQ(r.band_ofs, 10);
        EXPECT_EQ(r.EOL, 0x55);
      }));
  v.push_back(Case<FE_LARGE_HEADER>(
      "FE_LARGE_HEADER", std::nullopt, [](Bytes& b) { large_header(b, 123456, -654321, 35, 700); },
      Get_FE_LARGE_HEADER, Put_FE_LARGE_HEADER, [](const FE_LARGE_HEADER& r) {
        EXPECT_EQ(r.opcode, 0x0C);
        // 123456 and -654321 are both outside the 16-bit range, so latitude and longitude must be
        // read at a greater width.
        EXPECT_EQ(r.lat, 123456);
        EXPECT_EQ(r.lon, -654321);
        EXPECT_EQ(r.power, 35);
        EXPECT_EQ(r.byte_count, 700);
      }));
  v.push_back(Case<FE_SMALL_HEADER>(
      "FE_SMALL_HEADER", std::nullopt, [](Bytes& b) { small_header(b, 1, -2, 3, 200, 0x05); },
      AnyGet<FE_SMALL_HEADER>, AnyPut<FE_SMALL_HEADER>, [](const FE_SMALL_HEADER& r) {
        EXPECT_EQ(r.lon, -2);
        // 200 must not turn into -56, which is what a signed byte would make of it.
        EXPECT_EQ(r.byte_count, 200);
      }));
  v.push_back(Case<FE_LIBRARY_INDEX>(
      "FE_LIBRARY_INDEX", std::nullopt, [](Bytes& b) { library_index(b, 24, {1, 2, 3, 4}); },
      Get_FE_LIBRARY_INDEX, Put_FE_LIBRARY_INDEX, [](const FE_LIBRARY_INDEX& r) {
        EXPECT_EQ(r.library_ofs, 24);
        EXPECT_EQ(r.guid.id3, 3);
      }));
  using MarkerGet = GetFn<FE_MARKER>;
  // Three readers for one layout, all fed the same record with opcode 0x09. The name serves as a
  // label in failure messages and does not influence the bytes.
  for (auto [name, get] : {std::pair<const char*, MarkerGet>{"INNER_MARKER", Get_INNER_MARKER},
                           {"MIDDLE_MARKER", Get_MIDDLE_MARKER},
                           {"OUTER_MARKER", Get_OUTER_MARKER}})
    v.push_back(Case<FE_MARKER>(
        name, std::nullopt, [](Bytes& b) { marker(b, 0x09, 0x1234, -5, 0x5678, 6, -7, 0x4000); },
        get, AnyPut<FE_MARKER>, [](const FE_MARKER& r) {
          EXPECT_EQ(r.opcode, 0x09);
          EXPECT_EQ(r.lla.latlo, 0x1234);
          // The high part carries the sign and the low part does not, hence -5 here beside a plain
          // 0x1234 in latlo.
          EXPECT_EQ(r.lla.lathi, -5);
          EXPECT_EQ(r.lla.lonlo, 0x5678);
          EXPECT_EQ(r.lla.lonhi, 6);
          EXPECT_EQ(r.lla.alt, -7);
          EXPECT_EQ(r.orientation, 0x4000);
        }));
  return v;
}

// Takes each case through the same steps: build the record, compare its size, surround it with
// other bytes, check the fields, copy it into a file where it is blanked out, compare the two
// files, then ask the catalogue for the length.
TEST(ClassicRecords, RoundTripFieldsAndCatalogueLength) {
  TempDir dir;
  // Numbers the files, giving each case a fresh input and output path that no earlier case has
  // written.
  int n = 0;
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes record;
    c.build(record);
    EXPECT_EQ(record.size(), c.size);

    // The record sits at an odd position between foreign bytes.
    constexpr int32_t pos = 3;
    Bytes in;
    // Three bytes in front and four behind. A 10-byte record would sit at bytes 3 to 12 of a
    // 17-byte file, so a wrong offset picks up 0xEE.
    in.fill(pos, 0xEE).append(record).fill(4, 0xEE);
    Bytes out = in;
    // Blanks just the record. The surrounding bytes stay, so a writer that runs past either end
    // damages them, and a nonzero byte the writer misses is left as zero.
    for (size_t i = 0; i < record.size(); ++i) out.data()[pos + i] = 0;
    const std::string in_path = dir.write("I" + std::to_string(n) + ".BGL", in);
    const std::string out_path = dir.write("O" + std::to_string(n) + ".BGL", out);
    ++n;

    c.check(in_path, pos);
    c.copy(in_path, out_path, pos);
    // Compares whole files, which covers the fields the check did not name as well as the bytes
    // around the record.
    EXPECT_EQ(test::ReadFileBytes(out_path), in.data());

    if (c.opcode) {
      const opcode_info* info = Get_opcode_info(*c.opcode, c.fsver);
      // An assertion rather than an expectation, because info is dereferenced on the next line.
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->bytes, c.size);
      // Also measures the record in place, at the odd position, instead of relying on the table
      // entry alone.
      EXPECT_EQ(Get_opcode_length(in_path, pos, c.fsver), int32_t(record.size()));
    }
  }
  // Comes after the last read and while dir still exists, since dir is destroyed when the function
  // ends.
  CloseAllFiles();
}

// The one classic record without a layout: 0x2F is skipped by its catalogue length.
TEST(ClassicRecords, Scale2FIsSkippedByTenBytes) {
  TempDir dir;
  Bytes b;
  test::scale_2f(b);
  test::noop(b);
  const std::string path = dir.write("S.BGL", b);
  EXPECT_EQ(Get_opcode_length(path, 0), 10);
  EXPECT_EQ(Get_opcode_length(path, 10), 2);
}

TEST(ClassicRecords, ReadPastTheEndOfTheFileGivesZeros) {
  TempDir dir;
  Bytes b;
  test::ifin3(b, 40, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  // Nine bytes hold the opcode, fail, var1 and low1 at two bytes each, plus the first byte of
  // high1.
  b.truncate(9);  // cut inside high1
  const std::string path = dir.write("T.BGL", b);
  BGL_IFIN3 r;
  // Nonzero starting values prove that the reader overwrites missing fields with zero instead of
  // leaving the old contents.
  r.high3 = 99;
  r.var2 = 99;
  Get_BGL_IFIN3(path, r, 0);
  EXPECT_EQ(r.fail, 40);
  EXPECT_EQ(r.low1, 2);
  EXPECT_EQ(r.high1, 3 & 0xFF);  // its low byte came from the file
  EXPECT_EQ(r.var2, 0);
  EXPECT_EQ(r.high3, 0);

  BGL_JUMP32 j;
  j.jump = 5;
  // Position 1000 is far beyond the nine-byte file, so the whole record reads as zero, opcode
  // included. Callers can recognise this only by the opcode or by knowing the file size.
  Get_BGL_JUMP32(path, j, 1000);
  EXPECT_EQ(j.opcode, 0);
  EXPECT_EQ(j.jump, 0);
  // A missing file and a negative position are handled like a read past the end: the opcode is
  // zero.
  Get_BGL_JUMP32(dir.file("MISSING.BGL"), j, 0);
  EXPECT_EQ(j.opcode, 0);
  Get_BGL_JUMP32(path, j, -4);
  EXPECT_EQ(j.opcode, 0);
}

}  // namespace
}  // namespace zarc
