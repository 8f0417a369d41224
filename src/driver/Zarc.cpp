#include "driver/Zarc.h"

#include <algorithm>
#include <exception>
#include <new>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "base/Timer.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLStr.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"
#include "convert/BGLOutp.h"
#include "convert/BGLScenery.h"
#include "driver/OutputGuard.h"
#include "dxf/BGLDxf.h"
#include "dxf/BGLGltf.h"
#include "dxf/BGLView.h"
#include "ident/BGLTable.h"
#include "ident/BGLVers.h"
#include "sca/BGLAnim.h"
#include "sca/BGLLib.h"
#include "sca/BGLSca.h"
#include "scan/BGLJump.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLObj.h"

namespace zarc {

CommandLine& Cmd() {
  static CommandLine cmd;
  return cmd;
}

void Reset_Zarc() { Cmd() = {}; }

void Get_Option_Key(std::string_view s, keyset& option, uint16_t& count) {
  option.clear();
  count = 0;
  // Every character right after a slash is a command; text before the first slash, and a
  // slash that ends the parameter, name none.
  for (size_t slash = s.find('/'); slash != std::string_view::npos && slash + 1 < s.size();
       slash = s.find('/', slash + 2)) {
    ++count;
    option.add(s[slash + 1]);
  }
}

namespace {

// The scan's log, the DICT side file and the work files of the conversions.
constexpr std::string_view LogExtStr = ".LOG";
constexpr std::string_view MddExtStr = ".MDD";
constexpr std::string_view TempFilStr = "Temp";

constexpr std::string_view kCommandLetters = "ABCFGLMPRSTVXZ";
// A drawing is split into at most 12 numbered files.
constexpr int kMaxDxfSplitFiles = 12;

std::string Str(std::string_view s) { return std::string(s); }

std::string Param(const std::vector<std::string>& params, size_t i) {
  return i < params.size() ? params[i] : std::string();
}

// The command and operator parameters are held in upper case, at most 255 characters of each;
// the destination, a path, is held whole.
constexpr size_t kParamTextMax = 255;
std::string ParamText(const std::vector<std::string>& params, size_t i) {
  return CutStr(UpperCase(Param(params, i)), kParamTextMax);
}

void WriteDisabled(std::string_view text) {
  WriteLn(Str(text) + " " + Str(bgl_disable_str));
}

void WriteUsage() {
  const std::string indent = Space(9);
  WriteLn(usage_str);
  WriteLn();
  WriteLn(Str(option0_str) + Str(option1_str));
  for (std::string_view s : {option2_str, option3_str, option4_str, option5_str, option6_str,
                             option7_str, option8_str, option9_str, optionA_str, optionB_str,
                             optionC_str})
    WriteLn(indent + Str(s));
  WriteLn();
  WriteLn(input_str);
  WriteLn(output_str);
  WriteLn();
  WriteLn(Str(operator0_str) + Str(operator1_str));
  for (std::string_view s : {operator2_str, operator3_str, operator4_str, operator5_str,
                             operator6_str})
    WriteLn(indent + Str(s));
  WriteLn();
  WriteLn(examples_str);
}

// The options that go beyond the usage text, for --help.
constexpr std::string_view kMoreOptions[] = {
    "Options, before the command:",
    "         --no-pause      skip the three-second pause before the work (for scripts)",
    "         --version       print the version line and exit",
    "         --help, -h, /?  print this text and exit",
    "",
    "Settings: ZARC.INI in $XDG_CONFIG_HOME/zarc/ (default ~/.config/zarc/), else beside",
    "          the program. The manual: man zarc.",
};

void WriteBanner() { WriteLn(Str(program_version_str) + Space(2) + Str(copyright_str)); }

void WriteHelp() {
  WriteBanner();
  WriteUsage();
  WriteLn();
  WriteLn("Commands beyond the usage text:");
  WriteLn(Space(9) + Str(optionG_str));
  WriteLn(Space(9) + Str(optionV_str));
  WriteLn();
  for (std::string_view line : kMoreOptions) WriteLn(line);
}

void WriteFound(std::string_view what, int32_t value) {
  WriteLn(Str(what) + Str(bgl_found_at_str) + Hex(value));
}

void WriteIdentification() {
  const RunState& run = Run();
  mdl_registers& regs = mdl_regs();
  Get_mdl_regs(run.MdlPath, regs);
  BGL_SECTION_TABLE& table = bgl_section_table();
  Get_BGL_SECTION_TABLE(run.MdlPath, table);
  if (table.found) {
    // Its sections, never a code range: it holds none.
    WriteLn(bgl_section_form_str);
    WriteLn(Str(bgl_scenery_str) + run.MdlPath);
    WriteLn();
    for (const std::string& line : BGL_SECTION_TABLE_lines(run.MdlPath, table)) WriteLn(line);
    return;
  }
  WriteLn(mdl_version(regs.FSVer, regs.DSVer));
  WriteLn(Str(bgl_scenery_str) + run.MdlPath);
  WriteLn(SClean(regs.DSVerS));
  if (!run.BglFileExtend && Is_MDL9(regs)) {
    // The FS2004 form names only the sections it has; its code lies inside EXTE.
    WriteFound(RIFF_MDL9_Str, regs.RIFF_start);
    std::vector<std::pair<int32_t, std::string_view>> found = {
        {regs.DICT_start, DICT_SECTION_Str}, {regs.BBOX_start, BBOX_SECTION_Str},
        {regs.ISFT_start, ISFT_SECTION_Str}, {regs.EXTE_start, EXTE_SECTION_Str},
        {regs.BGLS_start, BGLS_SECTION_Str}};
    std::stable_sort(found.begin(), found.end());
    for (const auto& [at, name] : found)
      if (at > 0) WriteFound(name, at);
  } else if (!run.BglFileExtend && IsRiffTool(regs.DSVer)) {
    WriteFound(RIFF_SECTION_Str, regs.RIFF_start);
    WriteFound(DICT_SECTION_Str, regs.DICT_start);
    WriteFound(BBOX_SECTION_Str, regs.BBOX_start);
    WriteFound(ISFT_SECTION_Str, regs.ISFT_start);
    WriteFound(BGLS_SECTION_Str, regs.BGLS_start);
  }
  WriteFound(bgl_starting_str, regs.BGL_start);
  WriteFound(bgl_ending_str, regs.BGL_end);
}

void SetOperators(const std::string& op) {
  RunState& run = Run();
  auto has = [&](char c) { return op.find(c) != std::string::npos; };
  run.RawSeneryFile = has('R');
  run.ForceKeyframe = has('K');
  run.ForceCFS2Stock = has('F');
  run.YZExchange = has('E');
  run.PartSpilt = has('S');
  run.TranspDisable = has('D');
  run.spilt_count = 65535;
  if (run.PartSpilt)
    run.spilt_count = static_cast<uint16_t>(StrInt(std::string_view(op).substr(op.find('S') + 1)));
}

void ClearOutputFlags() {
  RunState& run = Run();
  for (bool* f : {&run.ScaFileOutput, &run.BglFileOutput, &run.BgxFileOutput, &run.Md8FileOutput,
                  &run.Md2FileOutput, &run.DxfFileOutput, &run.GlbFileOutput, &run.PngFileOutput,
                  &run.MdtFileOutput, &run.MdrFileOutput,
                  &run.MdsFileOutput, &run.MdzFileOutput, &run.MdmFileOutput, &run.MdkFileOutput,
                  &run.BgkFileOutput, &run.Md8FileWrite, &run.MdtFileWrite, &run.MdrFileWrite,
                  &run.MdtFileCheck, &run.MdrFileCheck})
    *f = false;
}

bool FSVerWritesDict(uint16_t fs) { return fs == fs_CFS2 || fs == fs_FS80 || fs == fs_FS90; }

// Decides which commands run: prints each requested command's line (or its disabled form),
// sets its flag and output path, and makes the immediate copies.
class Enabler {
 public:
  explicit Enabler(OutputGuard& guard) : guard_(guard) {}

  // False when the run must stop (a template is missing).
  bool Decide() {
    RunState& run = Run();
    const CommandLine& cmd = Cmd();
    const keyset& opt = cmd.Option;
    const mdl_registers& regs = mdl_regs();
    if (bgl_section_table().found) {
      DecideSectionTable();
      return true;
    }
    // The patchers rebuild the model from its sections: a RIFF model without them (no DICT
    // of parameters, no ISFT section to put the new signature in) is no input for them.
    const bool riff_sections = IsRiffTool(regs.DSVer) && regs.DICT_start > 0 && regs.ISFT_start > 0;
    const bool one = cmd.Count == 1;

    if (opt.has('A')) {
      const std::string sca = OutputPath(ScaExtStr);
      std::vector<Target> t = {{sca, Share::kNone}, ScanLog()};
      if (!run.BglFileExtend && FSVerWritesDict(regs.FSVer)) t.push_back(SideFile());
      if (Accept(option1_str, t)) {
        if (run.RawSeneryFile) WriteLn(operator1_str);
        run.ScaFileOutput = true;
        run.ScaPath = sca;
      }
    }
    if (opt.has('B')) {
      if (run.BglFileExtend) {
        if (!BGL_LIBRARY_Valid(run.MdlPath)) {
          WriteDisabled(option2_st1);
        } else {
          // The extracted files are numbered after a base name that is itself never written.
          const std::string bgx = OutputPath(BglExtStr);
          const std::string bll = FExt(run.MdlPath, BllExtStr, true);
          std::vector<Target> t = {{bll, Share::kNone}, ScanLog()};
          // Each object the library chains together is extracted into its own numbered file.
          const size_t objects = Library_chain_count(run.MdlPath);
          for (size_t k = 1; k <= objects; ++k) t.push_back({FIndex(bgx, int(k)), Share::kNone});
          if (Accept(option2_st1, t)) {
            run.BgxFileOutput = true;
            run.BgxPath = bgx;
            run.BllPath = bll;
          }
        }
      } else {
        const std::string bgl = OutputPath(BglExtStr);
        std::vector<Target> t = {{bgl, Share::kNone}};
        if (FSVerWritesDict(regs.FSVer)) t.push_back(SideFile());
        if (Accept(option2_str, t)) {
          run.BglFileOutput = true;
          run.BglPath = bgl;
        }
      }
    }
    if (opt.has('F')) {
      // The conversion rebuilds the model from its sections: all four must be there.
      // An MDL9 model is rebuilt from its code and list sections.
      const bool sections = Is_MDL9(regs) ? regs.BGLS_start > 0
                                          : regs.DICT_start > 0 && regs.BBOX_start > 0 &&
                                                regs.ISFT_start > 0 && regs.BGLS_start > 0;
      if (one && regs.FSVer == fs_FS90 && sections) {
        const std::string md8 = OutputPath(Md8ExtStr);
        if (Accept(option3_str, {{md8, Share::kNone}, ScanLog()})) {
          run.Md8FileOutput = true;
          run.Md8Path = md8;
          FileCopy(run.MdlPath, md8);
        }
      } else {
        WriteDisabled(option3_str);
      }
    }
    if (opt.has('C')) {
      if (one && regs.FSVer == fs_FS80) {
        std::string name = run.ForceCFS2Stock ? Str(CFS2FilStr)
                           : regs.DSVer == ds_FSDS2 ? Str(FSDSFilStr)
                                                    : Str(gmaxFilStr);
        run.MdhPath = mdl_ini().ZarcPath + name + Str(Md2ExtStr);
        if (!CheckPath(run.MdhPath)) return false;
        guard_.Protect(run.MdhPath);
        const std::string md2 = OutputPath(Md2ExtStr);
        if (Accept(option4_str, {{md2, Share::kNone}, WorkFile(Md2ExtStr), ScanLog()})) {
          if (run.ForceCFS2Stock) WriteLn(operator3_str);
          run.Md2FileOutput = true;
          run.Md2Path = md2;
          FileCopy(run.MdlPath, md2);
        }
      } else {
        WriteDisabled(option4_str);
      }
    }
    if (opt.has('X')) {
      const std::string dxf = OutputPath(DxfExtStr);
      std::vector<Target> t = {{dxf, Share::kNone}, ScanLog()};
      if (run.PartSpilt)
        for (int k = 1; k <= kMaxDxfSplitFiles; ++k) t.push_back({FIndex(dxf, k), Share::kNone});
      if (Accept(option5_str, t)) {
        if (run.YZExchange) WriteLn(operator4_str);
        if (run.PartSpilt) WriteLn(operator5_str);
        run.DxfFileOutput = true;
        run.DxfPath = dxf;
      }
    }
    if (opt.has('G')) {
      const std::string glb = OutputPath(GlbExtStr);
      if (Accept(optionG_str, {{glb, Share::kNone}, ScanLog()})) {
        run.GlbFileOutput = true;
        run.GlbPath = glb;
      }
    }
    if (opt.has('V')) {
      const std::string png = OutputPath(PngExtStr);
      if (Accept(optionV_str, {{png, Share::kNone}, ScanLog()})) {
        run.PngFileOutput = true;
        run.PngPath = png;
      }
    }
    if (opt.has('T')) {
      if (one && !opt.has('F') && !opt.has('C') && !opt.has('R') && riff_sections) {
        const std::string mdt = OutputPath(MdtExtStr);
        if (Accept(option6_str, {{mdt, Share::kNone}, WorkFile(MdtExtStr), ScanLog(),
                                 {FExt(mdt, LogExtStr, true), Share::kLog}})) {
          run.MdtFileOutput = true;
          run.MdtPath = mdt;
          FileCopy(run.MdlPath, mdt);
        }
      } else {
        WriteDisabled(option6_str);
      }
    }
    if (opt.has('R')) {
      if (one && !opt.has('F') && !opt.has('C') && !opt.has('T') && riff_sections) {
        const std::string mdr = OutputPath(MdrExtStr);
        if (Accept(option7_str, {{mdr, Share::kNone}, WorkFile(MdrExtStr), ScanLog(),
                                 {FExt(mdr, LogExtStr, true), Share::kLog}})) {
          if (run.TranspDisable) WriteLn(operator6_str);
          run.MdrFileOutput = true;
          run.MdrPath = mdr;
          FileCopy(run.MdlPath, mdr);
        }
      } else {
        WriteDisabled(option7_str);
      }
    }
    if (opt.has('S')) {
      if (run.BglFileExtend || regs.FSVer == fs_CFS2 || regs.FSVer == fs_FS80 ||
          regs.FSVer == fs_FS90) {
        const std::string mds = OutputPath(MdsExtStr);
        if (Accept(option8_str, {{mds, Share::kNone}, ScanLog()})) {
          run.MdsFileOutput = true;
          run.MdsPath = mds;
          FileCopy(run.MdlPath, mds);
        }
      } else {
        WriteDisabled(option8_str);
      }
    }
    if (opt.has('Z')) {
      if (regs.FSVer != fs_Unknown) {
        const std::string mdz = OutputPath(MdzExtStr);
        if (Accept(option9_str, {{mdz, Share::kNone}})) {
          run.MdzFileOutput = true;
          run.MdzPath = mdz;
          FileCopy(run.MdlPath, mdz);
        }
      } else {
        WriteDisabled(option9_str);
      }
    }
    if (opt.has('M')) DecideCompile(opt.has('A'));
    if (opt.has('L')) {
      if (run.BglFileExtend && one) {
        // The link reads the side file of the input.
        const std::string mdk = OutputPath(MdkExtStr);
        if (Accept(optionB_str, {{mdk, Share::kNone}}, {FExt(run.MdlPath, MddExtStr, true)})) {
          run.MdkFileOutput = true;
          run.MdkPath = mdk;
        }
      } else {
        WriteDisabled(optionB_str);
      }
    }
    if (opt.has('P')) DecidePack();
    return true;
  }

 private:
  // The assembler reads the input's source file and writes the scenery file.
  // The assembler reads the input's source file and writes the scenery file: SCASM.EXE where
  // the program directory has it, else the built-in one, which needs the source there or /a
  // of the same run to write it.
  void DecideCompile(bool source_written) {
    RunState& run = Run();
    const bool built_in = !FExist(mdl_ini().ZarcPath + Str(SCASMProgStr));
    const std::string mdm = OutputPath(BglExtStr);
    const std::string sca = FExt(run.MdlPath, ScaExtStr, true);
    if (built_in && !source_written && !FExist(sca)) {
      WriteDisabled(optionA_builtin_str);
    } else if (Accept(built_in ? optionA_builtin_str : optionA_str, {{mdm, Share::kNone}},
                      {sca})) {
      run.MdmFileOutput = true;
      run.MdmBuiltIn = built_in;
      run.MdmPath = mdm;
    }
  }

  // The packer reads every file the list names.
  void DecidePack() {
    RunState& run = Run();
    if (Cmd().Count == 1) {
      const std::string bgk = OutputPath(BgkExtStr);
      if (Accept(optionC_str, {{bgk, Share::kNone}}, Library_list_files(run.MdlPath))) {
        run.BgkFileOutput = true;
        run.BgkPath = bgk;
      }
    } else {
      WriteDisabled(optionC_str);
    }
  }

  // A scenery file of the section-table form holds no BGL code: every command that
  // converts code is refused, with one line that says why, and /b extracts its models, each
  // into its own numbered model file, and their list. The assembler run does not read it.
  void DecideSectionTable() {
    RunState& run = Run();
    const CommandLine& cmd = Cmd();
    bool told = false;
    auto refuse = [&](std::string_view text) {
      if (!told) WriteLn(bgl_section_nocode_str);
      told = true;
      WriteDisabled(text);
    };
    const std::pair<char, std::string_view> before[] = {
        {'A', option1_str}, {'B', option2_st2}, {'F', option3_str}, {'C', option4_str},
        {'X', option5_str}, {'G', optionG_str}, {'V', optionV_str}, {'T', option6_str},
        {'R', option7_str}, {'S', option8_str}, {'Z', option9_str}};
    for (const auto& [letter, text] : before) {
      if (!cmd.Option.has(letter)) continue;
      if (letter != 'B') {
        refuse(text);
        continue;
      }
      const size_t models = BGL_MODEL_count(run.MdlPath, bgl_section_table(), max_Library_count);
      if (models == 0) {
        WriteLn(bgl_section_nomodel_str);
        WriteDisabled(text);
        continue;
      }
      // The models are numbered after a base name that is itself never written.
      const std::string base = FExt(OutputPath(MdlExtStr), MdlExtStr, true);
      const std::string bll = FExt(run.MdlPath, BllExtStr, true);
      std::vector<Target> t = {{bll, Share::kNone}};
      for (size_t k = 1; k <= models; ++k) t.push_back({FIndex(base, int(k)), Share::kNone});
      if (Accept(text, t)) {
        run.BgxFileOutput = true;
        run.BgxPath = base;
        run.BllPath = bll;
      }
    }
    if (cmd.Option.has('M')) DecideCompile(cmd.Option.has('A'));
    if (cmd.Option.has('L')) refuse(optionB_str);
    if (cmd.Option.has('P')) DecidePack();
  }

  using Target = OutputGuard::Target;
  using Share = OutputGuard::Share;

  // The output path rule: the destination when one was given, else the input's name with
  // the output's extension.
  static std::string OutputPath(std::string_view ext) {
    const std::string& out = Cmd().OutPath;
    return out.empty() ? FExt(Run().MdlPath, ext, true) : out;
  }
  static Target ScanLog() { return {FExt(Run().MdlPath, LogExtStr, true), Share::kLog}; }
  static Target SideFile() { return {FExt(Run().MdlPath, MddExtStr, true), Share::kSideFile}; }
  static Target WorkFile(std::string_view ext) {
    return {mdl_ini().ZarcPath + Str(TempFilStr) + Str(ext), Share::kNone};
  }

  // Writes the command's line when its targets may be written; otherwise its disabled line.
  bool Accept(std::string_view text, const std::vector<Target>& targets,
              const std::vector<std::string>& own_reads = {}) {
    // An output path the host cannot take, or one that two files fit, is never written: the
    // command is refused and the run ends with status 1.
    for (const Target& t : targets) {
      const PathState state = LookupPath(t.path, true).state;
      if (state != PathState::kTooLong && state != PathState::kAmbiguous) continue;
      WriteLn(t.path + (state == PathState::kTooLong ? " is too long." : " is ambiguous."));
      Run().exit_status = 1;
      WriteDisabled(text);
      return false;
    }
    if (!guard_.Claim(targets, own_reads)) {
      WriteDisabled(text);
      return false;
    }
    WriteLn(text);
    return true;
  }

  OutputGuard& guard_;
};

bool AnyScanOutput() {
  const RunState& run = Run();
  return run.ScaFileOutput || run.BgxFileOutput || run.Md8FileOutput || run.Md2FileOutput ||
         run.DxfFileOutput || run.GlbFileOutput || run.PngFileOutput || run.MdtFileOutput ||
         run.MdrFileOutput || run.MdsFileOutput;
}

// The copies that enabled commands patch, each with the output step that finishes it. A copy
// stays a work file until its step is done; every other output is committed as soon as the
// step that wrote it has finished.
struct HeldCopy {
  void (*step)();
  std::string path;
};
std::vector<HeldCopy>& HeldCopies() {
  static std::vector<HeldCopy> held;
  return held;
}

void CollectHeldCopies() {
  const RunState& run = Run();
  auto& held = HeldCopies();
  held.clear();
  const std::pair<bool, HeldCopy> copies[] = {
      {run.Md8FileOutput, {OBJECT_MD8_Output, run.Md8Path}},
      {run.Md2FileOutput, {OBJECT_MD2_Output, run.Md2Path}},
      {run.MdtFileOutput, {OBJECT_MDT_Output, run.MdtPath}},
      {run.MdrFileOutput, {OBJECT_MDR_Output, run.MdrPath}},
      {run.MdsFileOutput, {OBJECT_MDS_Output, run.MdsPath}},
      {run.MdzFileOutput, {OBJECT_MDZ_Output, run.MdzPath}}};
  for (const auto& [on, copy] : copies)
    if (on) held.push_back(copy);
}

// Commits what the finished step (nullptr: the scan) wrote and every output before it.
void CommitStep(void (*done)()) {
  auto& held = HeldCopies();
  std::erase_if(held, [done](const HeldCopy& c) { return c.step == done; });
  std::vector<std::string> paths;
  for (const HeldCopy& c : held) paths.push_back(c.path);
  CommitOutputs(paths);
}

void Scan() {
  RunState& run = Run();
  Chk_mdl_regs(run.MdlPath, mdl_regs());
  Get_BOF_regs(run.MdlPath, BOF());
  // An MDL9 model is converted from its sections, never from a patched copy.
  run.Md8FileWrite = run.Md8FileOutput && FS90_opcode_exist() && !Is_MDL9(mdl_regs());
  run.MdtFileWrite = run.MdtFileOutput && MDT_jump().JUMP_count > 0;
  run.MdrFileWrite = run.MdrFileOutput && MDR_jump().JUMP_count > 0;
  // The second pass writes the moved jump offsets into the copies.
  if (run.Md8FileWrite || run.MdtFileWrite || run.MdrFileWrite) Get_BOF_regs(run.MdlPath, BOF());
}

// The output steps in their fixed order. False when one of them stopped the run.
bool Outputs() {
  RunState& run = Run();
  struct Step {
    bool RunState::*flag;
    void (*step)();
  };
  if (run.ScaFileOutput && !run.BglFileExtend) OBJECT_MDD_Output();
  if (run.stop_run) return false;
  CommitStep(OBJECT_MDD_Output);
  const Step before_dxf[] = {{&RunState::BglFileOutput, OBJECT_BGL_Output},
                             {&RunState::BgxFileOutput, OBJECT_BGX_Output},
                             {&RunState::Md8FileOutput, OBJECT_MD8_Output},
                             {&RunState::Md2FileOutput, OBJECT_MD2_Output}};
  for (const Step& s : before_dxf) {
    if (run.*s.flag) s.step();
    if (run.stop_run) return false;
    CommitStep(s.step);
  }
  if (run.DxfFileOutput) OBJECT_DXF_Output(BOF(), run.part_count, run.spilt_count);
  if (run.stop_run) return false;
  if (run.GlbFileOutput) OBJECT_GLB_Output(BOF());
  if (run.stop_run) return false;
  if (run.PngFileOutput) OBJECT_PNG_Output(BOF());
  if (run.stop_run) return false;
  CommitStep(nullptr);
  const Step after_dxf[] = {{&RunState::MdtFileOutput, OBJECT_MDT_Output},
                            {&RunState::MdrFileOutput, OBJECT_MDR_Output},
                            {&RunState::MdsFileOutput, OBJECT_MDS_Output},
                            {&RunState::MdzFileOutput, OBJECT_MDZ_Output},
                            {&RunState::MdmFileOutput, OBJECT_MDM_Output},
                            {&RunState::MdkFileOutput, OBJECT_MDK_Output},
                            {&RunState::BgkFileOutput, OBJECT_BGK_Output}};
  for (const Step& s : after_dxf) {
    if (run.*s.flag) s.step();
    if (run.stop_run) return false;
    CommitStep(s.step);
  }
  return true;
}

void Release() {
  Free_Library_list();
  FreeMem_JUMP_regs(MDR_jump());
  FreeMem_JUMP_regs(MDT_jump());
  FreeMem_JUMP_regs(FS9_jump());
  Free_DICT_data(mdl_DICT());
}

// Closes the files of the run, commits its outputs when it completed (else drops what is
// still pending) and reports every output that could not be written; the exit status.
int Finish(bool completed) {
  Release();
  CloseAllFiles();
  if (completed)
    CommitOutputs();
  else
    DiscardOutputs();
  RouteOutputs(false);
  RemoveWorkFiles();
  int status = Run().exit_status;
  if (Run().stop_run && status == 0) status = 1;
  for (const std::string& path : WriteFailures()) {
    WriteLn(path + " not written.");
    status = 1;
  }
  return status;
}

}  // namespace

void Reset_Run() {
  Reset_Systems();
  Reset_OS();
  Reset_Timer();
  Reset_BGLCode();
  Reset_BGLINI();
  Reset_BGLParam();
  Reset_BGLVers();
  Reset_BGLTable();
  Reset_BGLJump();
  Reset_BGLAnim();
  Reset_BGLLib();
  Reset_BGLSca();
  Reset_BGLObj();
  Reset_Zarc();
}

namespace {

// Whether the input path is one that no file can be taken for: ambiguous or too long.
bool InputUnusable(std::string_view path) {
  const PathState state = LookupPath(path, false).state;
  return state == PathState::kAmbiguous || state == PathState::kTooLong;
}

// The input path: the parameter in upper case with the default extension when it has none.
// The parameter as typed decides which file it names: when that is not the file its upper-case
// form names (two files differ only in case), or when it fits several, the typed spelling is
// kept, so the named file is the input or none is.
std::string InputPath(const std::string& typed, std::string_view ext) {
  const std::string upper = FExt(UpperCase(typed), ext, false);
  const std::string exact = FExt(typed, ext, false);
  if (exact == upper) return upper;
  switch (LookupPath(exact, false).state) {
    case PathState::kFound:
      return SameFile(exact, upper) ? upper : exact;
    case PathState::kAmbiguous:
      return LookupPath(upper, false).state == PathState::kAmbiguous ? upper : exact;
    default:
      return upper;
  }
}

// The main sequence, once the INI file has been read and the banner written. False when the
// run stopped on a missing file.
bool MainSequence(const std::vector<std::string>& params) {
  RunState& run = Run();
  CommandLine& cmd = Cmd();
  WriteLn();

  run.TxtPath = mdl_ini().ZarcPath + Str(DictFilStr) + Str(TxtExtStr);
  if (!CheckPath(run.TxtPath)) return false;
  Get_DICT_data(run.TxtPath, mdl_DICT());

  cmd.OptionS = ParamText(params, 0);
  Get_Option_Key(cmd.OptionS, cmd.Option, cmd.Count);
  bool any = false;
  for (char c : kCommandLetters) any = any || cmd.Option.has(c);
  if (!any) cmd.Option = default_keyset;
  const keyset& opt = cmd.Option;

  std::string_view ext = MdlExtStr;
  if (cmd.Count == 1 && opt.has('M')) ext = ScaExtStr;
  else if (cmd.Count == 1 && opt.has('L')) ext = BglExtStr;
  else if (cmd.Count == 1 && opt.has('P')) ext = BllExtStr;
  run.MdlPath = InputPath(Param(params, 1), ext);
  if (InputUnusable(run.MdlPath)) return CheckPath(run.MdlPath);
  if (!FExist(run.MdlPath)) {
    if (opt.has('A') || opt.has('B') || opt.has('X') || opt.has('G') ||
        opt.has('V')) {
      run.BglPath = FExt(run.MdlPath, BglExtStr, true);
      if (FExist(run.BglPath)) {
        run.MdlPath = run.BglPath;
      } else {
        Write(run.MdlPath + Str(bgl_and_str) + " ");
        CheckPath(run.BglPath);
        return false;
      }
    } else {
      CheckPath(run.MdlPath);
      return false;
    }
  }
  const std::string input_ext = FExtStr(run.MdlPath);
  run.BglFileExtend = input_ext == BglExtStr || input_ext == BgkExtStr;
  cmd.OutPath = cmd.Count == 1 ? UpperCase(Param(params, 2)) : std::string();
  ClearOutputFlags();
  cmd.Operator = ParamText(params, 3);
  SetOperators(cmd.Operator);

  if (!(cmd.Count == 1 && (opt.has('M') || opt.has('P')))) WriteIdentification();

  OutputGuard guard;
  guard.Protect(run.MdlPath);
  guard.Protect(run.IniPath);
  guard.Protect(run.TxtPath);
  guard.Protect(mdl_ini().ZarcPath + Str(SCASMProgStr));
  Enabler enabler(guard);
  if (!enabler.Decide()) return false;

  if (!cmd.NoPause) Delay(3000);

  run.Md8FileWrite = run.MdtFileWrite = run.MdrFileWrite = false;
  GetMem_JUMP_regs(FS9_jump());
  GetMem_JUMP_regs(MDT_jump());
  GetMem_JUMP_regs(MDR_jump());
  CollectHeldCopies();
  // A section-table file holds no code for the scan to walk.
  if (AnyScanOutput() && !bgl_section_table().found) Scan();
  if (run.stop_run) return false;
  CommitStep(nullptr);
  return Outputs();
}

}  // namespace

int ZarcRun(const std::vector<std::string>& all_params) {
  Reset_Run();
  // Options for scripts and for the curious come before the command.
  std::vector<std::string> params = all_params;
  while (!params.empty() && params[0] == "--no-pause") {
    Cmd().NoPause = true;
    params.erase(params.begin());
  }
  if (!params.empty()) {
    const std::string& first = params[0];
    if (first == "--help" || first == "-h" || first == "/?") {
      WriteHelp();
      return 0;
    }
    if (first == "--version") {
      WriteBanner();
      return 0;
    }
    if (first.rfind("--", 0) == 0) {
      WriteLn("Unknown option " + first + ": zarc --help lists the options.");
      return 1;
    }
  }
  // Every output of the run is written to a work file and renamed over its path when the
  // step that wrote it has finished.
  RouteOutputs(true);
  if (!Start_BGLINI()) return Finish(false);
  // The source and drawing writers take their number format from the settings.
  Format(static_cast<uint8_t>(std::min<uint16_t>(mdl_ini().Width, 255)),
         static_cast<uint8_t>(std::min<uint16_t>(mdl_ini().Decimals, 255)));

  WriteBanner();
  if (params.empty()) {
    WriteUsage();
    return Finish(true);
  }
  const bool completed = MainSequence(params);
  const int status = Finish(completed);
  if (completed) WriteLn(Str(program_name_str) + Str(bgl_terminated_str));
  return status;
}

namespace {
int Fatal(std::string_view what) {
  DiscardOutputs();
  RouteOutputs(false);
  RemoveWorkFiles();
  WriteLn(Str(program_name_str) + " stopped: " + Str(what) + ".");
  return 1;
}
}  // namespace

int ZarcMain(const std::vector<std::string>& params) {
  try {
    return ZarcRun(params);
  } catch (const std::bad_alloc&) {
    return Fatal("out of memory");
  } catch (const std::exception& e) {
    return Fatal(e.what());
  } catch (...) {
    return Fatal("unexpected failure");
  }
}

}  // namespace zarc
