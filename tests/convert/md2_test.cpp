// The FS2002 to CFS2 conversion (/c): the default form behind its template, the stock form
// inside the CFS2 template, the header built from the RIFF sections and the fixed offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "bgl/BGLStr.h"
#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "builder/PatchModels.h"
#include "builder/Riff.h"
#include "convert/ConvertCheck.h"
#include "driver/RunHelper.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using test::Bytes;
using test::PatchModel;
using test::RunResult;
using test::ZarcEnv;

constexpr const char* kFlapGuid = "{9059F46F-C39F-40A2-A755-CC0DA0C86655}";  // l_pct_lead_edge_flap0
constexpr const char* kFlapKeyGuid = "{B70D66B7-FD55-4C7A-AFD8-A7A7640DDAA5}";  // l_flap_key
constexpr int32_t kFlapOffset = 0x100;

int32_t IsftAt(const std::vector<uint8_t>& b) {
  for (size_t i = 52; i + 4 <= b.size(); ++i)
    if (test::Text(b, i, 4) == "ISFT") return int32_t(i);
  return 0;
}

// A gear part and a stick lever part, and a flap parameter among the DICT entries.
PatchModel LeverModel() {
  test::PatchModelSpec plan;
  plan.parts = {{"l_gear", {{true, {0, 100, 200}}}},
                {"lever_stick_fore_aft", {{true, {0, 100, 200}}}, true}};
  plan.extra_dict = {{.uType = 1, .uOffset = kFlapOffset, .uLen = 4,
                      .guid = test::GuidBytes(kFlapGuid)}};
  return test::AnimatedModel(plan);
}

std::vector<uint8_t> Guid(const char* text) {
  const auto g = test::GuidBytes(text);
  return {g.begin(), g.end()};
}

// The DICT entry of an offset in a file whose DICT section starts at dict.
std::vector<uint8_t> EntryGuid(const std::vector<uint8_t>& b, size_t dict, int32_t offset) {
  const int32_t length = test::LE32(b, dict + 4);
  for (size_t e = dict + 8; e + 28 <= dict + 8 + size_t(length); e += 28)
    if (test::LE32(b, e + 4) == offset) return {b.begin() + std::ptrdiff_t(e + 12), b.begin() + std::ptrdiff_t(e + 28)};
  return {};
}

Bytes Template(size_t size, uint8_t fill) { return Bytes().fill(size, fill); }

class Md2Output : public ::testing::Test {
 protected:
  RunResult Convert(const Bytes& model, bool stock) {
    env_.dir().write("PLANE.MDL", model);
    return env_.Run(stock ? std::vector<std::string>{"/c", env_.path("PLANE.MDL"), "", "f"}
                          : std::vector<std::string>{"/c", env_.path("PLANE.MDL")});
  }
  std::vector<uint8_t> Output() const { return test::ReadFileBytes(env_.path("PLANE.MD2")); }
  // The converted model identifies as the program's CFS2 model with its code in [start, end),
  // and its scan finds no invalid or unknown record.
  void ExpectCfs2Model(int32_t start, int32_t end) const {
    const RunResult again = env_.Run({"/a", env_.path("PLANE.MD2")});
    EXPECT_TRUE(again.has_line("Zarcfabricant object for Combat Flight Simulator 2.0"))
        << again.console;
    const std::string log = test::ReadFileText(env_.path("PLANE.LOG"));
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("Invalid"), std::string::npos);
    EXPECT_EQ(log.find("Unknown"), std::string::npos);
    mdl_registers regs;
    Get_mdl_regs(env_.path("PLANE.MD2"), regs);
    EXPECT_EQ(regs.FSVer, fs_CFS2);
    EXPECT_EQ(regs.BGL_start, start);
    EXPECT_EQ(regs.BGL_end, end);
  }
  ZarcEnv env_;
};

TEST_F(Md2Output, DefaultFormIsTheTemplateAndACfs2RiffModel) {
  const PatchModel pm = LeverModel();
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  const Bytes gmax = Template(0x5000, 0x11);
  env_.dir().write("gmax.MD2", gmax);
  const RunResult r = Convert(pm.model.bytes, false);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("uOffset 0x" + Hex(kFlapOffset) + " assign to l_flap_key")) << r.console;
  const std::vector<uint8_t> out = Output();
  const size_t t = gmax.size();
  const int32_t isft = IsftAt(in);
  const int32_t code = pm.model.code_end - pm.model.code_start;
  ASSERT_EQ(out.size(), t + size_t(isft) + 48 + 8 + size_t(code));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(t)), gmax.data());
  EXPECT_EQ(test::Text(out, t, 4), "RIFF");
  EXPECT_EQ(test::LE32(out, t + 4), int32_t(out.size() - t - 8));
  EXPECT_EQ(test::Text(out, t + 44, 4), "CFS2");
  EXPECT_EQ(EntryGuid(out, t + 52, kFlapOffset), Guid(kFlapKeyGuid));
  EXPECT_EQ(test::Text(out, t + size_t(isft) + 8, 40), test::ZarcProductLine());

  // The code: the begin record carries the CFS2 code version, the lever table its hinge fix,
  // everything else is the input's.
  const test::Relayout l{pm.model.code_start, int32_t(t) + isft + 56, {}};
  EXPECT_EQ(test::LE32(out, size_t(l.map(pm.model["begin"])) + 2), 0x732);
  const int32_t lever = l.map(pm.model["table1_0"]), gear = l.map(pm.model["table0_0"]);
  EXPECT_FLOAT_EQ(test::F32(out, size_t(lever) + 72), 0.0f);      // first frame kept
  EXPECT_FLOAT_EQ(test::F32(out, size_t(lever) + 76), 0.5f);      // the middle row's rotation
  EXPECT_FLOAT_EQ(test::F32(out, size_t(gear) + 76), 0.0f);       // not a lever: unchanged
  Bytes want;
  want.append(std::vector<uint8_t>(in.begin() + pm.model.code_start, in.end()));
  want.put_u32(size_t(pm.model["begin"] - pm.model.code_start) + 2, 0x732);
  want.put_u32(size_t(pm.model["table1_0"] - pm.model.code_start) + 76, 0x3F000000);  // 0.5
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + l.out_start, out.end()), want.data());
  EXPECT_TRUE(test::FlowsLand(pm, in, out, l));

  ExpectCfs2Model(l.out_start, int32_t(out.size()));
}

// A BBOX length that points far past the end of the model: the new ISFT is not written
// there, so the output stays about the size of the template and the model.
TEST_F(Md2Output, SectionLengthPastTheEndStretchesNothing) {
  PatchModel pm = LeverModel();
  std::vector<uint8_t>& in = pm.model.bytes.data();
  size_t bbox = 0;
  while (bbox + 8 <= in.size() && test::Text(in, bbox, 4) != "BBOX") ++bbox;
  ASSERT_LT(bbox + 8, in.size());
  pm.model.bytes.put_u32(bbox + 4, 0x54000024);
  env_.dir().write("gmax.MD2", Template(0x5000, 0x11));
  const RunResult r = Convert(pm.model.bytes, false);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_LE(Output().size(), 0x5000 + 2 * in.size());
}

// The parts of a stock result: template front, CFS2 header, code, zeros, template rest.
struct StockParts {
  int32_t code_start = 0, code_end = 0, padding = 0;
};

void ExpectStock(const std::vector<uint8_t>& out, const Bytes& tmpl, const StockParts& p) {
  const size_t t = tmpl.size();
  ASSERT_EQ(out.size(), size_t(p.code_end + p.padding) + t - 0x3030);
  EXPECT_EQ((int64_t(p.code_end) + int64_t(t) - 0x3030 + p.padding) % 4096, 0);
  EXPECT_GE(p.padding, 1);
  EXPECT_LE(p.padding, 4096);
  for (int32_t i = 0; i < p.padding; ++i) ASSERT_EQ(out[size_t(p.code_end + i)], 0) << i;
  // Outside the fixed offsets the template is where it was.
  const std::vector<std::pair<size_t, size_t>> patched = {
      {0x00E0, 4}, {0x00F8, 4}, {0x0128, 4}, {0x0154, 4}, {0x0160, 4}, {0x0178, 4},
      {0x0200, 4}, {0x0228, 4}, {0x0230, 4}, {0x0254, 4}, {0x025C, 4}, {0x027C, 4},
      {0x0284, 4}, {0x2074, 4}, {0x209C, 4}, {0x20A2, 14}, {out.size() - 0x2000 + 0x48, 4}};
  auto is_patched = [&](size_t i) {
    for (const auto& [at, n] : patched)
      if (i >= at && i < at + n) return true;
    return false;
  };
  size_t moved = 0;
  for (size_t i = 0; i < 0x3030; ++i) moved += !is_patched(i) && out[i] != tmpl[i];
  const size_t tail = size_t(p.code_end + p.padding);
  for (size_t i = 0x3030; i < t; ++i) moved += !is_patched(tail + i - 0x3030) && out[tail + i - 0x3030] != tmpl[i];
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(test::Text(out, 0x20A2, 14), std::string("Zarcfabricant") + '\0');
  // The fixed offsets of the stock layout, from the size of the finished file and the end of
  // the code.
  const int32_t size = int32_t(out.size());
  const std::pair<size_t, int32_t> jumpers[] = {
      {0x00E0, 0x39BE1918},    {0x00F8, size - 0x2000}, {0x0128, size},
      {0x0154, 0x48},          {0x0160, size - 0x2000}, {0x0178, size - 0x1000},
      {0x0200, 0xB8},          {0x0228, p.code_end - 0x3000}, {0x0230, size - 0x5000},
      {0x0254, size - 0x2000}, {0x025C, size - 0x2000}, {0x027C, size - 0x1000},
      {0x0284, size - 0x1000}, {0x2074, 0x39BE1918},    {0x209C, 0x20B0},
      {size_t(size) - 0x2000 + 0x48, size - 0x2000 + 0x60}};
  for (const auto& [at, value] : jumpers) EXPECT_EQ(test::LE32(out, at), value) << std::hex << at;
}

TEST_F(Md2Output, StockFormCarriesTheSectionsInACfs2Header) {
  const PatchModel pm = LeverModel();
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  const Bytes cfs2 = Template(0x5100, 0x33);
  env_.dir().write("CFS2.MD2", cfs2);
  const RunResult r = Convert(pm.model.bytes, true);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t> out = Output();
  const int32_t entries = (test::LE32(in, 56)) / 28;
  const int32_t code = pm.model.code_end - pm.model.code_start;
  const int32_t start = 0x3030 + 52 + 28 * entries;
  const int32_t e = start + code;
  const int32_t used = (e + int32_t(cfs2.size()) - 0x3030) % 4096;
  ExpectStock(out, cfs2, {start, e, 4096 - used});

  EXPECT_EQ(test::Text(out, 0x3030, 4), "MDL2");
  EXPECT_EQ(test::LE32(out, 0x3034), 36);
  EXPECT_EQ(test::LE32(out, 0x3038 + 4), code);  // reserved2: the code that follows
  EXPECT_EQ(test::Text(out, 0x3038 + 24, 4), "CFS2");
  EXPECT_EQ(test::LE32(out, 0x3030 + 48), 4 + 28 * entries);
  EXPECT_EQ(test::LE32(out, 0x3038 + 20), kFlapOffset);  // params_length: the largest offset
  const test::Relayout l{pm.model.code_start, start, {}};
  EXPECT_EQ(test::LE32(out, size_t(l.map(pm.model["begin"])) + 2), 0x732);
  EXPECT_TRUE(test::FlowsLand(pm, in, out, l));

  ExpectCfs2Model(start, e);
}

// A RIFF model of the header and the code alone.
Bytes SectionlessModel(const Bytes& code) {
  Bytes b;
  test::riff_header(b, 0, {.size_radius = 77});
  test::bgls(b, code);
  test::riff_close(b);
  return b;
}

size_t StartCodeSize() { return test::StartCode().size(); }

Bytes SmallCode(size_t filler) {
  Bytes c = test::StartCode();
  test::bgl_begin(c, 0x800);
  for (size_t i = 0; i < filler; ++i) test::noop(c);
  test::bgl_end(c);
  test::eof(c);
  return c;
}

TEST_F(Md2Output, StockFormOfAModelWithoutSectionsKeepsAllItsCode) {
  struct Case {
    const char* name;
    size_t filler;     // BGL_NOOP records in the code
    size_t tmpl_size;  // template size
  };
  const Bytes code = SmallCode(0);
  const int32_t e0 = 0x3030 + 52 + int32_t(code.size());
  // Template sizes that make the sum a multiple of 4096 (a whole page of zeros), or not.
  const size_t whole = 0x3030 + size_t(0x3000 - (e0 % 4096));
  const Case cases[] = {{"page filled exactly", 0, whole}, {"part of a page", 0, whole + 100},
                        {"longer code", 300, 0x5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes body = SmallCode(c.filler);
    const Bytes tmpl = Template(c.tmpl_size, 0x44);
    env_.dir().write("CFS2.MD2", tmpl);
    const RunResult r = Convert(SectionlessModel(body), true);
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<uint8_t> out = Output();
    const int32_t start = 0x3030 + 52;
    const int32_t e = start + int32_t(body.size());
    const int32_t used = int32_t((int64_t(e) + int64_t(c.tmpl_size) - 0x3030) % 4096);
    if (c.tmpl_size == whole) {
      EXPECT_EQ(used, 0);
    }
    ExpectStock(out, tmpl, {start, e, 4096 - used});
    EXPECT_EQ(test::LE32(out, 0x3030 + 48), 4);        // DICT_offset: no entries
    EXPECT_EQ(test::LE32(out, 0x3038 + 20), 152);      // params_length
    EXPECT_EQ(test::LE32(out, 0x3038 + 8), 77);        // size_radius of the input
    EXPECT_EQ(test::LE32(out, 0x3038 + 4), int32_t(body.size()));  // reserved2: all the code
    Bytes want = body;
    want.put_u32(StartCodeSize() + 2, 0x732);  // the begin record's version
    EXPECT_EQ(test::Text(out, size_t(start), body.size()), test::Text(want.data(), 0, want.size()));
    ExpectCfs2Model(start, e);
  }
}

TEST_F(Md2Output, ShortStockTemplateStillPutsTheHeaderInItsPlace) {
  const Bytes body = SmallCode(4);
  env_.dir().write("CFS2.MD2", Template(0x1000, 0x55));
  const RunResult r = Convert(SectionlessModel(body), true);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t> out = Output();
  EXPECT_EQ(test::Text(out, 0x3030, 4), "MDL2");
  EXPECT_EQ(out[0x1000], 0);  // the missing front of the template is zeros
  ExpectCfs2Model(0x3030 + 52, 0x3030 + 52 + int32_t(body.size()));
}

}  // namespace
}  // namespace zarc
