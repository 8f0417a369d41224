// The FS2004 to FS2002 conversion (/f) end to end: the rebuilt model, its code without the
// FS2004 records, the flow offsets across them, and the DICT renamed for the older simulator.
#include <gtest/gtest.h>

#include <dirent.h>

#include <random>
#include <string>
#include <vector>

#include "bgl/BGLStr.h"
#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Large.h"
#include "builder/Models.h"
#include "builder/Riff.h"
#include "driver/RunHelper.h"
#include "ident/BGLVers.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLObj.h"

namespace zarc::test {
namespace {

int32_t Size32(const Bytes& b) { return int32_t(b.size()); }
int32_t S32At(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
                 uint32_t(b.at(at + 3)) << 24);
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(b.begin() + long(at), b.begin() + long(at + 4));
}

// ---- Generated FS2004 code ----------------------------------------------------------------------

// A flow record of the generated code: its position, its target and the width of its offset
// (positions from the start of the code).
struct Flow {
  int32_t at = 0, target = 0;
  bool wide = false;
};
struct Fs2004Code {
  Bytes code;
  std::vector<Flow> flows;
  std::vector<std::pair<int32_t, int32_t>> removed;  // the FS2004 records, [start, end)
};

// Random code of noops, FS2004 records (0xBF with its data up to a vertex list) and flow
// records (jumps, calls, conditions, 16 and 32 bits) whose targets are the starts of random
// records before and after them, FS2004 ones included; it ends with BGL_EOF.
Fs2004Code RandomFs2004Code(unsigned seed, int records) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  Fs2004Code g;
  Bytes& b = g.code;
  b.append(StartCode());
  std::vector<int32_t> starts;
  struct Pending {
    Flow flow;
    int target_index;
  };
  std::vector<Pending> pending;
  for (int i = 0; i < records; ++i) {
    const int32_t at = Size32(b);
    starts.push_back(at);
    const int kind = pick(14);
    const int target = pick(records + 1);
    auto flow = [&](bool wide) { pending.push_back({{at, 0, wide}, target}); };
    switch (kind) {
      case 0: case 1: noop(b); break;
      case 2: op_0xB1(b, "PART" + std::to_string(i)); g.removed.push_back({at, Size32(b)}); break;
      case 3: op_0xC0(b, int16_t(i)); g.removed.push_back({at, Size32(b)}); break;
      case 4: op_0xC1(b, 1, 2, 3, 4, 0x11); g.removed.push_back({at, Size32(b)}); break;
      case 5: op_0xC2(b, 5, 6, 7, 0x22); g.removed.push_back({at, Size32(b)}); break;
      case 6: {
        op_0xBF(b);
        for (int k = pick(4); k > 0; --k) b.u16(0x0102);
        g.removed.push_back({at, Size32(b)});
        starts.push_back(Size32(b));  // the vertex list is a record of its own
        ++i;
        vertex_list(b, {vertex_row{}, vertex_row{}});
        break;
      }
      case 7: jump(b, 0); flow(false); break;
      case 8: call(b, 0); flow(false); break;
      case 9: ifin1(b, 0, {0x7C, 0, 100}); flow(false); break;
      case 10: ifmsk(b, 0, 0x7C, 1); flow(false); break;
      case 11: jump32(b, 0); flow(true); break;
      case 12: call32(b, 0); flow(true); break;
      default: ifinf1(b, 0, 0x2C, 0.0f, 1.0f); flow(true); break;
    }
  }
  starts.push_back(Size32(b));
  eof(b);
  for (Pending& p : pending) {
    p.flow.target = starts.at(size_t(std::min<int>(p.target_index, int(starts.size()) - 1)));
    const int32_t off = p.flow.target - p.flow.at;
    if (p.flow.wide) {
      b.put_s32(size_t(p.flow.at) + 2, off);
    } else {
      b.put_u16(size_t(p.flow.at) + 2, uint16_t(int16_t(off)));
    }
    g.flows.push_back(p.flow);
  }
  return g;
}

// Bytes removed before position x of the code.
int32_t RemovedBefore(const Fs2004Code& g, int32_t x) {
  int32_t n = 0;
  for (const auto& [start, end] : g.removed)
    if (end <= x) n += end - start;
  return n;
}

// The code as the conversion must leave it: the FS2004 records cut out and every flow offset
// moved so that it reaches the same record.
Bytes ConvertedCode(const Fs2004Code& g) {
  Bytes fixed = g.code;
  for (const Flow& f : g.flows) {
    const int32_t off = (f.target - RemovedBefore(g, f.target)) - (f.at - RemovedBefore(g, f.at));
    if (f.wide) {
      fixed.put_s32(size_t(f.at) + 2, off);
    } else {
      fixed.put_u16(size_t(f.at) + 2, uint16_t(int16_t(off)));
    }
  }
  Bytes out;
  int32_t from = 0;
  for (const auto& [start, end] : g.removed) {
    out.append(fixed.slice(size_t(from), size_t(start - from)));
    from = end;
  }
  out.append(fixed.slice(size_t(from), fixed.size() - size_t(from)));
  return out;
}

// An FS2004 gmax model around code, with a DICT of these entries or without a DICT section.
ModelFile Fs2004Model(const Bytes& code, const std::vector<DictEntry>& dict,
                      bool dict_section = true) {
  RiffParts parts;
  parts.tool_text = std::string(kGmax2004Text);
  parts.dict = dict;
  parts.dict_section = dict_section;
  return RiffModel(code, parts);
}

// The start records, one 0xC0 and the end.
Bytes OneFs2004Record() {
  Bytes code = StartCode();
  op_0xC0(code, 1);
  eof(code);
  return code;
}

class Md8 : public ::testing::Test {
 protected:
  RunResult Convert(const ModelFile& model, const std::string& op = {}) {
    env_.dir().write("PLANE.MDL", model.bytes);
    std::vector<std::string> params = {"/f", env_.path("PLANE.MDL")};
    if (!op.empty()) params.insert(params.end(), {"", op});
    return env_.Run(params);
  }
  std::vector<uint8_t> Output() const { return ReadFileBytes(env_.path("PLANE.MD8")); }
  // The code of the output as identification finds it.
  std::vector<uint8_t> OutputCode(const mdl_registers& regs) const {
    std::vector<uint8_t> md8 = Output();
    return {md8.begin() + regs.BGL_start, md8.begin() + regs.BGL_end};
  }
  // Identification and scan of the output, as /a runs them.
  RunResult ScanOutput() { return env_.Run({"/a", env_.path("PLANE.MD8")}); }

  ZarcEnv env_;
};

// ---- The conversion property --------------------------------------------------------------------

TEST_F(Md8, ConvertedModelsAreFs2002ModelsWhoseFlowReachesTheSameRecords) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Fs2004Code g = RandomFs2004Code(seed, 20 + int(seed) * 7);
    ASSERT_FALSE(g.removed.empty());
    const ModelFile model = Fs2004GmaxModel(g.code);
    const RunResult r = Convert(model);
    ASSERT_EQ(r.status, 0) << r.console;
    ASSERT_TRUE(r.has_line(option3_str)) << r.console;

    const RunResult scan = ScanOutput();
    ASSERT_EQ(scan.status, 0) << scan.console;
    const mdl_registers regs = mdl_regs();
    EXPECT_EQ(regs.FSVer, fs_FS80) << scan.console;
    EXPECT_EQ(BGL_count().INVALID_count, 0);
    EXPECT_EQ(BGL_count().UNKNOWN_count, 0);
    EXPECT_FALSE(FS90_opcode_exist());
    EXPECT_EQ(OutputCode(regs), ConvertedCode(g).data());
  }
}

// ---- The rebuilt file ------------------------------------------------------------------------------

// One 0xC0 (4 bytes) and one 0xC1 (16 bytes): the code is 20 bytes shorter, a jump across both
// 20 bytes shorter, one across the 0xC0 only 4.
TEST_F(Md8, SectionsInOrderWithTheirNewLengths) {
  Bytes code = StartCode();
  const int32_t j1 = Size32(code);
  jump(code, 4 + 4 + 2 + 4 + 2 + 16);  // past the 0xC1
  const int32_t j2 = Size32(code);
  jump(code, 4 + 2 + 4);  // to the noop behind the 0xC0
  noop(code);
  op_0xC0(code, 3);
  noop(code);
  op_0xC1(code, 1, 2, 3, 4);
  eof(code);
  const ModelFile model = Fs2004GmaxModel(code);
  const RunResult r = Convert(model);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t> in = model.bytes.data();
  const std::vector<uint8_t> out = Output();

  EXPECT_EQ(Tag(out, 0), "RIFF");
  EXPECT_EQ(S32At(out, 4), int32_t(out.size()) - 8);
  EXPECT_TRUE(std::equal(in.begin() + 8, in.begin() + 52, out.begin() + 8));  // MDL8, MDLH
  EXPECT_EQ(Tag(out, 52), "DICT");
  const size_t bbox = 52 + 8 + size_t(S32At(out, 56));
  ASSERT_EQ(Tag(out, bbox), "BBOX");
  const size_t bbox_length = 8 + size_t(S32At(in, size_t(model.bbox) + 4));
  EXPECT_TRUE(std::equal(in.begin() + model.bbox, in.begin() + model.bbox + long(bbox_length),
                         out.begin() + long(bbox)));
  const size_t isft = bbox + bbox_length;
  ASSERT_EQ(Tag(out, isft), "ISFT");
  EXPECT_EQ(S32At(out, isft + 4), 40);
  EXPECT_EQ(std::string(out.begin() + long(isft) + 8, out.begin() + long(isft) + 48),
            ZarcProductLine());
  const size_t bgls = isft + 48;
  ASSERT_EQ(Tag(out, bgls), "BGL ");
  EXPECT_EQ(S32At(out, bgls + 4), Size32(code) - 20);
  EXPECT_EQ(out.size(), bgls + 8 + code.size() - 20);
  EXPECT_EQ(int16_t(out[bgls + 8 + size_t(j1) + 2] | out[bgls + 8 + size_t(j1) + 3] << 8),
            4 + 4 + 2 + 4 + 2 + 16 - 20);
  EXPECT_EQ(int16_t(out[bgls + 8 + size_t(j2) + 2] | out[bgls + 8 + size_t(j2) + 3] << 8),
            4 + 2 + 4 - 4);
  const int32_t c0 = model.code_start + j2 + 6;
  const int32_t c1 = c0 + 4 + 2;
  EXPECT_TRUE(r.has_line("remove BGL Opcodes from 0x" + Hex(c0) + " to 0x" + Hex(c0 + 4)))
      << r.console;
  EXPECT_TRUE(r.has_line("remove BGL Opcodes from 0x" + Hex(c1) + " to 0x" + Hex(c1 + 16)));
}

TEST_F(Md8, WithoutFs2004RecordsTheCodeStaysAsItIs) {
  Bytes code = StartCode();
  jump(code, 6);
  noop(code);
  eof(code);
  const ModelFile model = Fs2004GmaxModel(code);
  const RunResult r = Convert(model);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_FALSE(State().Md8FileWrite);  // no second scan
  const std::vector<uint8_t> out = Output();
  ASSERT_GE(out.size(), code.size());
  EXPECT_TRUE(std::equal(code.data().begin(), code.data().end(), out.end() - long(code.size())));
  EXPECT_EQ(S32At(out, out.size() - code.size() - 4), Size32(code));
  EXPECT_EQ(r.console.find("remove BGL Opcodes"), std::string::npos);
}

// A large model with more FS2004 records than 2048 loses every one of them.
TEST_F(Md8, EveryFs2004RecordOfALargeModelIsCut) {
  constexpr int kRecords = 3000;
  Bytes code = StartCode();
  const int32_t j = Size32(code);
  jump32(code, 6 + kRecords * (4 + 2));
  for (int i = 0; i < kRecords; ++i) {
    op_0xC0(code, int16_t(i));
    noop(code);
  }
  eof(code);
  const RunResult r = Convert(Fs2004GmaxModel(code));
  ASSERT_EQ(r.status, 0);
  const RunResult scan = ScanOutput();
  const mdl_registers regs = mdl_regs();
  EXPECT_FALSE(FS90_opcode_exist());
  EXPECT_EQ(BGL_count().NOOP_count, kRecords);
  const std::vector<uint8_t> out = OutputCode(regs);
  ASSERT_EQ(out.size(), code.size() - size_t(kRecords) * 4);
  EXPECT_EQ(S32At(out, size_t(j) + 2), 6 + kRecords * 2);  // still the BGL_EOF
}

// The work file lies beside the output under a name of its own and is gone after the run; no
// file is written into the program's directory.
TEST_F(Md8, NoWorkFileIsLeftAndNoneGoesIntoTheProgramDirectory) {
  TempDir out;
  env_.dir().write("PLANE.MDL", Fs2004GmaxModel(OneFs2004Record()).bytes);
  const std::string target = out.file("CONV.MD8");
  const RunResult r = env_.Run({"/f", env_.path("PLANE.MDL"), target});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(HostFileExists(target));
  auto names = [](const std::string& dir) {
    std::vector<std::string> v;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) v.push_back(e->d_name);
      closedir(d);
    }
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(names(out.path()), std::vector<std::string>{"CONV.MD8"});
  EXPECT_EQ(names(env_.dir().path()),
            (std::vector<std::string>{"DictGUID.TXT", "PLANE.LOG", "PLANE.MDL", "ZARC.INI"}));
}

// A RIFF model without its sections cannot be rebuilt: /f says so instead of writing a file
// that is no model.
TEST_F(Md8, WithoutItsRiffSectionsTheCommandIsDisabled) {
  env_.dir().write("PLANE.MDL", Fs2004Model(OneFs2004Record(), {}, false).bytes);
  const RunResult r = env_.Run({"/f", env_.path("PLANE.MDL")});
  EXPECT_EQ(mdl_regs().FSVer, fs_FS90) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(option3_str))) << r.console;
  EXPECT_FALSE(HostFileExists(env_.path("PLANE.MD8")));
}

// ---- The DICT -------------------------------------------------------------------------------------

constexpr std::string_view kGeneric1 = "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}";
constexpr std::string_view kGeneric2 = "{CFCBF645-206F-456C-A86C-0C0FAEC544C9}";
constexpr std::string_view kLGear = "{2A09AF32-34E5-11D3-A479-00105A24D108}";
constexpr std::string_view kStickLR = "{76E3ECA3-6F10-42AA-8929-1DD26FCD1926}";
constexpr std::string_view kStickForeAft = "{5DCB06D5-B974-4559-829D-1A562499CECD}";
constexpr std::string_view kPedals = "{B0A58FCC-C3E2-4798-8E32-B2A1C8C59FE8}";
constexpr std::string_view kUserDefined0 = "{861C234E-CCDA-4837-970B-EA3C9D27E351}";

DictEntry Param(int32_t offset, std::string_view guid) { return {1, offset, 4, GuidBytes(guid)}; }

// A gear parameter, then three FS2004 generic animations, the first two described by the
// remarks that follow them.
std::vector<DictEntry> Fs2004Dict() {
  return {Param(0x98, kLGear),          Param(0x9A, kGeneric1),
          DictRemark("RUDDER DEFLECTION"), Param(0x9C, kGeneric2),
          DictRemark("AILERON LEFT DEFLECTION"), Param(0x9E, kGeneric1)};
}

ModelFile Fs2004ModelWithDict(const std::vector<DictEntry>& dict) {
  return Fs2004Model(OneFs2004Record(), dict);
}

// The entries of the output's DICT.
std::vector<DictEntry> OutputDict(const std::vector<uint8_t>& md8) {
  EXPECT_EQ(Tag(md8, 52), "DICT");
  std::vector<DictEntry> v;
  const int32_t n = S32At(md8, 56) / 28;
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = 60 + size_t(i) * 28;
    DictEntry e{S32At(md8, at), S32At(md8, at + 4), S32At(md8, at + 8), {}};
    std::copy(md8.begin() + long(at) + 12, md8.begin() + long(at) + 28, e.guid.begin());
    v.push_back(e);
  }
  return v;
}

std::string Assigned(int32_t offset, std::string_view name) {
  return "uOffset 0x" + Hex(offset) + " assign to " + std::string(name);
}

void ExpectDict(const std::vector<DictEntry>& actual, const std::vector<DictEntry>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].uType, expected[i].uType) << i;
    EXPECT_EQ(actual[i].uOffset, expected[i].uOffset) << i;
    EXPECT_EQ(actual[i].uLen, expected[i].uLen) << i;
    EXPECT_EQ(actual[i].guid, expected[i].guid) << i;
  }
}

// The remarks behind each generic animation name it; the remarks go, and so does nothing else.
TEST_F(Md8, GenericAnimationsAreNamedByTheirRemarks) {
  const RunResult r = Convert(Fs2004ModelWithDict(Fs2004Dict()));
  ASSERT_EQ(r.status, 0) << r.console;
  ExpectDict(OutputDict(Output()), {Param(0x98, kLGear), Param(0x9A, kPedals),
                                    Param(0x9C, kStickLR), Param(0x9E, kUserDefined0)});
  EXPECT_TRUE(r.has_line(Assigned(0x9A, "lever_pedals_l_r"))) << r.console;
  EXPECT_TRUE(r.has_line(Assigned(0x9C, "lever_stick_l_r")));
  EXPECT_TRUE(r.has_line(Assigned(0x9E, "userdefined0")));
  const std::vector<uint8_t> md8 = Output();
  const int32_t dict_length = S32At(md8, 56);
  EXPECT_EQ(dict_length, 4 * 28);
  EXPECT_EQ(Tag(md8, 60 + size_t(dict_length)), "BBOX");
}

// With the operator k the names of the INI are handed out in turn instead; past the last
// configured name every generic animation gets "userdefined0".
TEST_F(Md8, WithOperatorKTheInisKeyframeNamesAreHandedOutInTurn) {
  std::string ini = ReadFileText(SourceFile("data/ZARC.INI"));
  for (int k = 3; k <= 20; ++k) {
    const std::string key = "KEYFRAME_NAME_" + std::to_string(k) + "=";
    const size_t at = ini.find(key);
    ASSERT_NE(at, std::string::npos);
    ini.erase(at, ini.find('\n', at) + 1 - at);
  }
  env_.write_ini(ini);
  const RunResult r = Convert(Fs2004ModelWithDict(Fs2004Dict()), "k");
  ASSERT_EQ(r.status, 0) << r.console;
  ExpectDict(OutputDict(Output()), {Param(0x98, kLGear), Param(0x9A, kStickLR),
                                    Param(0x9C, kStickForeAft), Param(0x9E, kUserDefined0)});
  // The names are written as the INI reader holds them, in upper case.
  EXPECT_TRUE(r.has_line(Assigned(0x9A, "LEVER_STICK_L_R"))) << r.console;
  EXPECT_TRUE(r.has_line(Assigned(0x9C, "LEVER_STICK_FORE_AFT")));
  EXPECT_TRUE(r.has_line(Assigned(0x9E, "userdefined0")));
}

// ---- Control surfaces ------------------------------------------------------------------------

// Four rotation tables, each followed by its animation, an FS2004 record between them: the
// aileron tables turn the other way (their rotations reversed, the frames kept), the pitch
// table's first rotation becomes its middle one, the elevator table stays as it was.
TEST_F(Md8, AileronTablesAreReversedAndThePitchTableHingeFixed) {
  const std::vector<DictEntry> dict = {
      Param(0x9A, kGeneric1), DictRemark("AILERON LEFT DEFLECTION"),
      Param(0x9C, kGeneric2), DictRemark("AILERON RIGHT DEFLECTION"),
      Param(0x9E, kGeneric1), DictRemark("PLANE PITCH DEGREES"),
      Param(0xA0, kGeneric2), DictRemark("ELEVATOR DEFLECTION")};
  const std::vector<rotation_row> rows = {
      {0, 0.1f, 0.2f, 0.3f, 0.4f}, {100, 0.5f, 0.6f, 0.7f, 0.8f}, {200, -0.1f, -0.2f, -0.3f, 0.9f}};
  Bytes code = StartCode();
  std::vector<int32_t> tables;
  for (int32_t vinput : {0x9A, 0x9C, 0x9E, 0xA0}) {
    op_0xB1(code, "FLAP");
    tables.push_back(Size32(code));
    rotation_table(code, rows);
    animate(code, {.vinput = vinput});
    transform_end(code);
  }
  eof(code);
  const RunResult r = Convert(Fs2004Model(code, dict));
  ASSERT_EQ(r.status, 0) << r.console;
  ScanOutput();
  const std::vector<uint8_t> out = OutputCode(mdl_regs());

  auto table = [](const std::vector<rotation_row>& v) {
    Bytes b;
    rotation_table(b, v);
    return b.data();
  };
  const std::vector<uint8_t> reversed = table({{0, -0.1f, -0.2f, -0.3f, 0.9f},
                                               {100, 0.5f, 0.6f, 0.7f, 0.8f},
                                               {200, 0.1f, 0.2f, 0.3f, 0.4f}});
  const std::vector<uint8_t> hinged = table({{0, 0.5f, 0.6f, 0.7f, 0.8f},
                                             {100, 0.5f, 0.6f, 0.7f, 0.8f},
                                             {200, -0.1f, -0.2f, -0.3f, 0.9f}});
  const std::vector<std::vector<uint8_t>> expected = {reversed, reversed, hinged, table(rows)};
  for (size_t i = 0; i < tables.size(); ++i) {
    const size_t at = size_t(tables[i]) - 22 * (i + 1);  // each behind one more 0xB1
    ASSERT_LE(at + expected[i].size(), out.size());
    EXPECT_TRUE(std::equal(expected[i].begin(), expected[i].end(), out.begin() + long(at)))
        << "table " << i;
  }
}

// ---- Builder-made FS2004 aircraft ---------------------------------------------------------------

// What a scan log shows: the records in file order and the label lines before them.
struct LogEntry {
  std::string name;  // empty for a label line
  int32_t pos = 0;
};
std::vector<LogEntry> LogEntries(const std::string& text) {
  std::vector<LogEntry> v;
  bool in = false;
  for (const std::string& line : SplitLines(text)) {
    if (line.rfind("ending of BGL", 0) == 0) break;
    if (in) {
      if (line.rfind(":L", 0) == 0) {
        v.push_back({"", int32_t(std::stol(line.substr(2), nullptr, 16))});
      } else if (const size_t at = line.find(" found at 0x"); at != std::string::npos) {
        const size_t name = line.find("]  ");
        if (name != std::string::npos)
          v.push_back({line.substr(name + 3, at - name - 3),
                       int32_t(std::stol(line.substr(at + 12), nullptr, 16))});
      }
    }
    if (line.rfind("starting of BGL", 0) == 0) in = true;
  }
  return v;
}

bool IsFs2004Record(const std::string& name) {
  return name.rfind("BGL_OPCODE_0x", 0) == 0;
}

// The FS2004 aircraft of the test builder (objects, parts, animation tables, calls, FS2004
// records among them): the converted model's scan shows the same records and the same labels
// as the input's, without the FS2004 records and each where the cuts moved it.
TEST_F(Md8, BuilderAircraftKeepEveryRecordAndEveryLabel) {
  for (uint32_t seed : {3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const LargeModel model = MakeSmallRiffFS2004(seed);
    env_.dir().write("PLANE.MDL", model.file);
    const RunResult r = env_.Run({"/f", env_.path("PLANE.MDL")});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<LogEntry> in = LogEntries(ReadFileText(env_.path("PLANE.LOG")));
    const RunResult scan = ScanOutput();
    ASSERT_EQ(scan.status, 0);
    EXPECT_EQ(mdl_regs().FSVer, fs_FS80);
    EXPECT_EQ(BGL_count().INVALID_count + BGL_count().UNKNOWN_count, 0);
    EXPECT_FALSE(FS90_opcode_exist());
    const std::vector<LogEntry> out = LogEntries(ReadFileText(env_.path("PLANE.LOG")));

    // The removed ranges: each FS2004 record up to the record after it.
    std::vector<std::pair<int32_t, int32_t>> removed;
    for (size_t i = 0; i < in.size(); ++i) {
      if (!IsFs2004Record(in[i].name)) continue;
      size_t next = i + 1;
      while (next < in.size() && in[next].name.empty()) ++next;
      ASSERT_LT(next, in.size());
      removed.push_back({in[i].pos, in[next].pos});
    }
    ASSERT_FALSE(removed.empty());
    const int32_t shift = mdl_regs().BGL_start - model.bgl_start;
    auto moved = [&](int32_t x) {
      int32_t n = 0;
      for (const auto& [start, end] : removed)
        if (end <= x) n += end - start;
      return x - n + shift;
    };
    std::vector<LogEntry> expected;
    for (const LogEntry& e : in)
      if (!IsFs2004Record(e.name)) expected.push_back({e.name, moved(e.pos)});
    ASSERT_EQ(out.size(), expected.size());
    size_t labels = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].name, expected[i].name) << i;
      EXPECT_EQ(out[i].pos, expected[i].pos) << i << " " << expected[i].name;
      if (out[i].name.empty()) ++labels;
    }
    EXPECT_GT(labels, 0u);
  }
}

// Changed and cut copies of an aircraft: the conversion ends normally on each, and what it
// writes is a model the program identifies and walks again.
TEST_F(Md8, DamagedAircraftConvertWithoutHarm) {
  const LargeModel model = MakeSmallRiffFS2004(7);
  std::mt19937 rng(11);
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("copy " + std::to_string(k));
    Bytes b = model.file;
    std::vector<uint8_t>& d = b.data();
    if (k % 4 == 3) {
      d.resize(size_t(model.bgl_start) + rng() % (d.size() - size_t(model.bgl_start)));
    } else {
      for (int n = 0; n < 1 + k; ++n) {
        const size_t at = size_t(model.bgl_start) + rng() % (d.size() - size_t(model.bgl_start));
        d[at] = uint8_t(rng());
      }
    }
    env_.dir().write("PLANE.MDL", b);
    env_.remove("PLANE.MD8");
    const RunResult r = env_.Run({"/f", env_.path("PLANE.MDL")});
    EXPECT_EQ(r.status, 0) << r.console;
    if (HostFileExists(env_.path("PLANE.MD8"))) {
      const RunResult scan = ScanOutput();
      EXPECT_EQ(scan.status, 0) << scan.console;
    }
  }
}

}  // namespace
}  // namespace zarc::test
