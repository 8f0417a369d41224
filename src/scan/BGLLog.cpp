#include "scan/BGLLog.h"

#include "scan/BGLScan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/BGLCode.h"
#include "base/Systems.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLStr.h"
#include "ident/BGLVers.h"
#include "sca/BGLSca.h"

namespace zarc {

namespace {

using C = BGL_count_regs;

// The counters of the summary rows, in the order of the name table (the opcode list's).
constexpr std::array<BGL_counter, bgl_str_count> kSummaryCounters = {
#define BGL_HEADER(id, counter, ...) &C::counter,
#define BGL_OPCODE(o, counter, ...) &C::counter,
#define BGL_UNLISTED(...) nullptr,
#define BGL_TABLE(id, o, counter, ...) &C::counter,
#define BGL_ITABLE(id, counter, ...) &C::counter,
#include "bgl/BGLOpcodes.def"
};

constexpr std::string_view kInvalidText = "Invalid BGL Opcodes (0x";
constexpr std::string_view kUnknownText = "Unknown BGL Opcodes (0x";
constexpr size_t kMaxIndentDepth = 24;

// The blanks every indentation is cut from: (kMaxIndentDepth + 1) levels of 10.
constexpr size_t kMaxIndent = (kMaxIndentDepth + 1) * 10;
constexpr std::array<char, kMaxIndent> kBlanks = [] {
  std::array<char, kMaxIndent> b{};
  b.fill(' ');
  return b;
}();

std::string_view Indent() {
  size_t depth = std::min<size_t>(Run().nest_index, kMaxIndentDepth);
  return {kBlanks.data(), (depth + 1) * 10};
}

// Writes what Hex(n) gives at out (upper-case digits, an even number of them, "00" for
// n < 0) and returns the end: 8 characters at most.
char* PutHex(char* out, int32_t n) {
  static constexpr char digits[] = "0123456789ABCDEF";
  auto v = static_cast<uint32_t>(std::max<int32_t>(n, 0));
  int k = 2;  // digits written: a pair per byte, down to the highest byte that is not zero
  while (k < 8 && (v >> (4 * k)) != 0) k += 2;
  for (int i = k - 1; i >= 0; --i) {
    out[i] = digits[v & 15];
    v >>= 4;
  }
  return out + k;
}

void AppendHex(std::string& out, int32_t n) {
  char buf[8];
  out.append(buf, PutHex(buf, n));
}

void AppendFound(std::string& out, std::string_view name, int32_t pos) {
  out.append(name);
  out.append(bgl_found_at_str);
  AppendHex(out, pos);
}

void AppendPartLine(std::string& out, uint16_t object, uint16_t part) {
  out.append(Indent());
  out.append(model_name(object));
  out.append("/ ");
  out.append(part_name(part));
}

// The line being built: one buffer, reused for every opcode and part line.
std::string& LineBuffer() {
  static std::string line;
  return line;
}

// A count right-aligned in five characters.
std::string Count5(uint16_t n) {
  std::string s = IntStr(n);
  return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
}

void SummaryLine(TextFile& file, uint16_t count, std::string_view text) {
  file.WriteLn(";" + Count5(count) + " " + std::string(text) + " found.");
}

// A byte that is no opcode: one line on the screen and, indented behind a row of dots, in the
// log. A file of garbage gives a line per byte, so both are built in the reused line buffer.
void Problem(std::string_view kind, std::string_view hex, int32_t pos) {
  static const std::string kDots(100, '.');
  std::string& line = LineBuffer();
  line.assign(Indent());
  line.append(kDots);
  const size_t text = line.size();
  line.append(kind);
  line.append(hex);
  line.push_back(')');
  AppendFound(line, "", pos);
  line.push_back('\n');
  TheConsole().Write(std::string_view(line).substr(text));
  line.pop_back();
  LogF().WriteLn(line);
}

}  // namespace

TextFile& LogF() { return Current_Scan().log; }

std::string Log_Indent() { return std::string(Indent()); }

void Put_Log_Header(std::string_view scanned_path) {
  TextFile& log = LogF();
  const mdl_registers& regs = mdl_regs();
  log.WriteLn(";BGL Opcodes log file created by " + std::string(program_version_str));
  log.WriteLn(";" + mdl_version(regs.FSVer, regs.DSVer));
  log.WriteLn(";" + std::string(bgl_scenery_str) + std::string(scanned_path));
  log.WriteLn(";" + std::string(copyright_str));
  log.WriteLn();
}

void Put_Opcode_Line(std::string_view name, int32_t pos) {
  TextFile& log = LogF();
  if (!log.IsOpen()) return;
  const std::string_view indent = Indent();
  constexpr std::string_view open = "[", close = "]  ";
  // Sized once for the longest line, written in place at the end of the log's text, then
  // cut to what was written.
  std::string& line = log.Start();
  const size_t from = line.size();
  line.resize(from + indent.size() + open.size() + 5 + close.size() + name.size() +
              bgl_found_at_str.size() + 8);
  char* p = line.data() + from;
  const auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  put(indent);
  put(open);
  p = std::to_chars(p, p + 5, Run().nest_index).ptr;  // five digits at most
  put(close);
  put(name);
  put(bgl_found_at_str);
  p = PutHex(p, pos);
  line.resize(size_t(p - line.data()));
  log.Finish(from);
}

std::string Part_Line(uint16_t object, uint16_t part) {
  std::string line;
  AppendPartLine(line, object, part);
  return line;
}

void Put_Part_Line(TextFile& file, uint16_t object, uint16_t part, bool source) {
  if (!file.IsOpen()) return;
  std::string& line = file.Start();
  const size_t from = line.size();
  if (source) line += ';';
  AppendPartLine(line, object, part);
  file.Finish(from);
}

void Put_Invalid_Opcode(std::string_view hex, int32_t pos) { Problem(kInvalidText, hex, pos); }
void Put_Unknown_Opcode(std::string_view hex, int32_t pos) { Problem(kUnknownText, hex, pos); }

void Put_Walk_Stopped(int32_t pos) {
  std::string line = "length of the record at 0x" + Hex(pos) + " not known: the walk stops there";
  TheConsole().Write(line + "\n");
  LogF().WriteLn(line);
  if (ScaF().IsOpen()) ScaF().WriteLn(";" + line);
}

BGL_counter Summary_Counter(size_t row) {
  return row < kSummaryCounters.size() ? kSummaryCounters[row] : nullptr;
}

void Put_Count_Summary(TextFile& file, int form, const BGL_count_regs& counts) {
  file.WriteLn();
  for (size_t row = 0; row < bgl_str_table.size(); ++row) {
    const bgl_str_row& r = bgl_str_table[row];
    BGL_counter counter = kSummaryCounters[row];
    if (!r.counted || counter == nullptr || counts.*counter == 0) continue;
    std::string text((*r.str)[size_t(form)]);
    if (r.opcode) text += opcode_str(*r.opcode, form);
    SummaryLine(file, counts.*counter, text);
  }
  file.WriteLn();
  if (counts.INVALID_count > 0)
    SummaryLine(file, counts.INVALID_count,
                "Invalid BGL Opcodes (0x?"
                "?)");
  if (counts.UNKNOWN_count > 0)
    SummaryLine(file, counts.UNKNOWN_count,
                "Unknown BGL Opcodes (0x?"
                "?)");
  file.WriteLn();
}

std::string Found_Text(std::string_view name, int32_t pos) {
  std::string text;
  text.reserve(name.size() + bgl_found_at_str.size() + 8);
  AppendFound(text, name, pos);
  return text;
}

void Put_Found_Line(std::string_view name, int32_t pos) { WriteLn(Found_Text(name, pos)); }

void Put_Part_Announcement(uint16_t object, uint16_t part, std::string_view name, int32_t pos) {
  WriteLn(model_name(object) + "/ " + part_name(part) + " " + Found_Text(name, pos));
}

void Put_Entries_Line(std::string_view name, uint16_t count, int32_t pos) {
  WriteLn(std::string(name) + " " + IntStr(count) + " Entries" + Found_Text("", pos));
}

void Put_Model_Line(uint16_t object) { WriteLn(model_name(object)); }

void Put_Library_Line(uint16_t n, int32_t pos) { WriteLn(Found_Text(library_name(n), pos)); }

void Put_Failure_Line(std::string_view name, int32_t pos) {
  WriteLn(std::string(name) + " failure at 0x" + Hex(pos));
}

void Put_Modify_Line(std::string_view name, int32_t pos) {
  WriteLn("modify " + std::string(name) + " at 0x" + Hex(pos));
}

}  // namespace zarc
