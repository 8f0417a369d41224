// The statement declarations of the opcode list, built once at compile time.
#include "bgl/BGLStatement.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <utility>

#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLFS90.h"
#include "bgl/Layout.h"

namespace zarc {

namespace statement {
namespace {

// T is the type of the field itself, so size, sign and float kind follow the record's declaration.
// The offset is that of the struct in memory, not of the packed record in the file.
template <class T>
constexpr Arg FieldArg(Form form, size_t offset) {
  Arg a;
  a.form = form;
  a.offset = uint16_t(offset);
  a.size = uint8_t(sizeof(T));
  a.is_signed = std::is_signed_v<T>;
  a.is_float = std::is_floating_point_v<T>;
  return a;
}

// Only the pointer is kept, so the text must live as long as the table; a string literal does.
constexpr Arg Word(const char* text) {
  Arg a;
  a.word = text;
  return a;
}

constexpr Arg Mark(Form form) {
  Arg a;
  a.form = form;
  return a;
}

// The lambdas below fix Rec at compile time, which lets a caller holding only untyped bytes
// convert any record through its Statement. Two sizes are kept because the struct in memory may
// have padding that the file layout lacks: record_size bounds the memory side and file_size the
// file side.
template <class Rec>
constexpr Statement Make(sca_statement kind, std::string_view keyword,
                         std::initializer_list<Arg> args) {
  Statement s;
  s.kind = kind;
  s.keyword = keyword;
  s.record_size = sizeof(Rec);
  s.file_size = kSize<Rec>;
  // The bytes are copied into a real Rec first, so the caller's buffer needs no particular
  // alignment, but it must hold sizeof(Rec) bytes.
  s.to_file = [](const void* rec, uint8_t* out) {
    Rec r{};
    std::memcpy(static_cast<void*>(&r), rec, sizeof(Rec));
    layout::Encode(r, out);
  };
  s.from_file = [](const uint8_t* in, void* rec) {
    Rec r{};
    layout::Decode(in, r);
    std::memcpy(rec, static_cast<const void*>(&r), sizeof(Rec));
  };
  for (const Arg& a : args)
    if (s.count < kMaxArgs) s.args[s.count++] = a;
  return s;
}

// It carries no record and no fields, so the completeness check passes over it and the keyword
// lookup does not find it.
constexpr Statement Own() {
  Statement s;
  s.kind = sca_statement::own;
  return s;
}

// A keyword given by SK wins; S and REM leave it empty and take the one of the opcode's row.
constexpr Statement Named(Statement s, std::string_view row_keyword) {
  if (s.keyword.empty()) s.keyword = row_keyword;
  return s;
}

// The statement columns of the opcode list.
#define ZARC_FIELD(form, f) \
  FieldArg<std::remove_cvref_t<decltype(std::declval<L>().f)>>(form, offsetof(L, f))
// These field macros read the alias L, so they work only inside S, SK or REM, which declare it.
// For example, D(data) in S(BGL_0xC0, D(data)) becomes a signed two-byte decimal argument at
// offset 2.
#define D(f) ZARC_FIELD(Form::dec, f)
#define H(f) ZARC_FIELD(Form::hex, f)
#define BARE_HEX(f) ZARC_FIELD(Form::bare_hex, f)
#define T(f) ZARC_FIELD(Form::target, f)
#define R(f) ZARC_FIELD(Form::real, f)
#define DEG(f) ZARC_FIELD(Form::deg, f)
#define SDEG(f) ZARC_FIELD(Form::sdeg, f)
#define DOT(f) ZARC_FIELD(Form::dot, f)
#define ARGB(f) ZARC_FIELD(Form::argb, f)
#define LOW(f) ZARC_FIELD(Form::low, f)
#define HIGH(f) ZARC_FIELD(Form::high, f)
#define ID(f) ZARC_FIELD(Form::id, f)
#define NAME(f) ZARC_FIELD(Form::name, f)
#define QUOTED(f) ZARC_FIELD(Form::quoted, f)
#define W(text) Word(text)
#define PAD Mark(Form::pad)
#define BLANK Mark(Form::blank)
#define INDENT Mark(Form::indent)
#define NONE Statement{}
#define OWN Own()
// The lambda is called at once; it exists to give each row its own scope for L.
#define S(Rec, ...)                                             \
  [] {                                                          \
    using L = Rec;                                              \
    return Make<L>(sca_statement::fields, {}, {__VA_ARGS__});   \
  }()
#define SK(Rec, keyword, ...)                                        \
  [] {                                                               \
    using L = Rec;                                                   \
    return Make<L>(sca_statement::fields, keyword, {__VA_ARGS__});   \
  }()
#define REM(Rec, ...)                                            \
  [] {                                                           \
    using L = Rec;                                               \
    return Make<L>(sca_statement::comment, {}, {__VA_ARGS__});   \
  }()

// The list is expanded here with the macros above, each row storing its statement at its opcode.
// An opcode without a row keeps the default Statement, and a later row for the same opcode would
// replace an earlier one.
constexpr std::array<Statement, 256> kStatements = [] {
  std::array<Statement, 256> t{};
#define BGL_OPCODE(o, n, name, keyword, cls, layout, rule, bytes, statement) \
  t[o] = Named(statement, keyword);
#define BGL_UNLISTED BGL_OPCODE
// No row keyword is available here or in BGL_TABLE, so a statement of fields in such a row has to
// bring its own through SK.
#define BGL_BARE(o, n, name, cls, layout, bytes, statement) t[o] = Named(statement, {});
#define BGL_TABLE(id, o, n, name, keyword, layout, rule, statement) t[o] = statement;
#include "bgl/BGLOpcodes.def"
  return t;
}();

#undef ZARC_FIELD
#undef D
#undef H
#undef BARE_HEX
#undef T
#undef R
#undef DEG
#undef SDEG
#undef DOT
#undef ARGB
#undef LOW
#undef HIGH
#undef ID
#undef NAME
#undef QUOTED
#undef W
#undef PAD
#undef BLANK
#undef INDENT
#undef NONE
#undef OWN
#undef S
#undef SK
#undef REM

// Every statement of fields has a keyword and room for its arguments.
constexpr bool StatementsComplete() {
  for (const Statement& s : kStatements) {
    if ((s.kind == sca_statement::fields || s.kind == sca_statement::comment) &&
        (s.keyword.empty() || s.record_size == 0))
      return false;
    // Each argument must end inside the struct in memory: data of BGL_0xC0 ends at 2 + 2 = 4,
    // which just fits its 4 bytes.
    for (size_t i = 0; i < s.count; ++i)
      if (s.args[i].offset + s.args[i].size > s.record_size) return false;
  }
  return true;
}
static_assert(StatementsComplete(), "every statement names its keyword and fields");

}  // namespace
}  // namespace statement

const statement::Statement& BGL_Statement(uint16_t opcode) {
  // Static, so the reference returned for an opcode of 256 or more stays valid after the call.
  static constexpr statement::Statement none{};
  return opcode < 256 ? statement::kStatements[opcode] : none;
}

namespace {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A hash of a keyword that ignores case.
constexpr uint32_t KeywordHash(std::string_view k) {
  // This is 32-bit FNV-1a over the lowered letters; the unsigned product wraps by design. It must
  // fold case exactly as Same does, or equal keywords could start at different slots.
  uint32_t h = 2166136261u;
  for (char c : k) h = (h ^ uint8_t(LowerAscii(c))) * 16777619u;
  return h;
}

// The keywords of the opcode list, each with the first opcode of the list that has it, in an
// open-addressed table: a lookup neither copies the keyword nor allocates.
struct KeywordTable {
  // At most 256 slots are filled, so an empty one always remains, and that is what ends the
  // probing loops here and in Find.
  static constexpr size_t kSlots = 1024;  // more than four times the opcodes
  std::array<std::string_view, kSlots> keyword{};
  std::array<int16_t, kSlots> opcode{};
  KeywordTable() {
    for (int op = 0; op < 256; ++op) {
      const statement::Statement& s = statement::kStatements[size_t(op)];
      // Comment and own statements stay out, so their keywords give no opcode unless a statement
      // of fields shares them.
      if (s.kind != sca_statement::fields) continue;
      const std::string_view k(s.keyword);
      size_t at = KeywordHash(k) % kSlots;
      bool present = false;
      // An empty view marks a free slot. Equal keywords start at the same slot, so this walk meets
      // an earlier copy before the free slot; as opcodes rise, the lowest one keeps the keyword.
      while (!keyword[at].empty()) {
        present = present || Same(keyword[at], k);
        at = (at + 1) % kSlots;
      }
      if (present) continue;
      keyword[at] = k;
      opcode[at] = int16_t(op);
    }
  }
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
  }
  int Find(std::string_view k) const {
    // The probe follows the same path as the insertion, wrapping from slot 1023 to 0. Nothing is
    // ever removed, so the first empty slot proves the keyword absent.
    for (size_t at = KeywordHash(k) % kSlots; !keyword[at].empty(); at = (at + 1) % kSlots)
      if (Same(keyword[at], k)) return opcode[at];
    return -1;
  }
};

}  // namespace

int BGL_Statement_Opcode(std::string_view keyword) {
  // Built on the first call and only read afterwards.
  static const KeywordTable table;
  // A keyword of the list must have at most 32 characters to be found here.
  if (keyword.empty() || keyword.size() > 32) return -1;
  return table.Find(keyword);
}

}  // namespace zarc
