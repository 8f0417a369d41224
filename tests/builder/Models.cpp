/*
 * Wraps code bytes in the containers of several model and scenery layouts and reports where the
 * parts went. Layouts with fixed offsets go to their fields with Bytes::at; the RIFF ones share
 * AppendRiff, which works from the current end of the buffer. Dictionaries and tool texts are
 * composed in separate Bytes objects, so that their size is known before the length field in front
 * of them is written. code_start and code_end bound the code in the finished file.
 */
#include "builder/Models.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/BGLCode.h"

namespace zarc::test {
namespace {

int32_t Size32(const Bytes& b) { return int32_t(b.size()); }

// The largest parameter offset of a DICT, at least 152 (the fixed parameter block).
int32_t ParamsLength(const std::vector<DictEntry>& dict) {
  int32_t n = 152;
  for (const DictEntry& e : dict) n = std::max(n, e.uOffset);
  return n;
}

Bytes Entries(const std::vector<DictEntry>& dict) {
  Bytes b;
  for (const DictEntry& e : dict) b.append(DictEntryBytes(e));
  return b;
}

// The 32 bytes of an MDLH section.
Bytes Mdlh(int32_t reserved1, int32_t reserved2, int32_t size_radius, int32_t reserved4,
           int32_t params_length, std::string_view product, int32_t build) {
  Bytes b;
  // The fourth field is a fixed zero, so reserved4 is written fifth. Eight fields of 4 bytes make
  // the 32.
  b.s32(reserved1).s32(reserved2).s32(size_radius).s32(0).s32(reserved4).s32(params_length);
  b.chars(product, 4).s32(build);
  return b;
}

// A tool text as an ISFT section stores it: the characters, a zero, padded to an even length.
Bytes IsftData(const RiffParts& parts) {
  Bytes b;
  // ZarcProductLine already ends in a zero and is 40 bytes long, so it is stored as it is.
  if (parts.tool == RiffTool::Zarc && parts.tool_text.empty()) {
    b.str(ZarcProductLine());
    return b;
  }
  std::string_view text = parts.tool_text;
  if (text.empty()) {
    switch (parts.tool) {
      case RiffTool::BGLC: text = kBglcText; break;
      case RiffTool::FSDS2: text = kFsds2Text; break;
      case RiffTool::Gmax: text = kGmaxText; break;
      case RiffTool::Zarc: break;
    }
  }
  b.strz(text).align(2);
  return b;
}

// Appends a RIFF "MDL8" model at the end of b and records where its parts went.
void AppendRiff(Bytes& b, const Bytes& code, const RiffParts& parts, ModelFile& m) {
  // The model may start behind other data, as at 0x5000 in Cfs2RiffModel. The recorded positions
  // count from the start of the file, the RIFF length from base.
  const size_t base = b.size();
  m.riff = int32_t(base);
  b.str("RIFF").s32(0).str("MDL8").str("MDLH").s32(32);
  b.append(Mdlh(0, 0, parts.size_radius, 0, ParamsLength(parts.dict), "FS80", 0x800));
  if (parts.dict_section) {
    m.dict = Size32(b);
    Bytes entries = Entries(parts.dict);
    b.str("DICT").s32(Size32(entries)).append(entries);
  }
  m.bbox = Size32(b);
  // The BBOX length decides where the ISFT text falls behind DICT: 8 + 24 + 8 = 40 or 8 + 36 + 8 =
  // 52.
  const int32_t bbox_length = parts.tool == RiffTool::FSDS2 ? 24 : 36;
  b.str("BBOX").s32(bbox_length).zeros(size_t(bbox_length));
  m.isft = Size32(b);
  Bytes isft = IsftData(parts);
  b.str("ISFT").s32(Size32(isft)).append(isft);
  m.bgls = Size32(b);
  b.str("BGL ").s32(Size32(code));
  m.code_start = Size32(b);
  b.append(code);
  m.code_end = Size32(b);
  b.put_s32(base + 4, int32_t(b.size() - base - 8));
}

constexpr size_t kCodeSearchRange = 0x1000;  // how far behind the code start a tool text may lie

}  // namespace

Bytes DictSectionBytes(const std::vector<DictEntry>& entries) {
  Bytes b;
  b.str("DICT").s32(int32_t(28 * entries.size()));
  return b.append(Entries(entries));
}

Bytes DictEntryBytes(const DictEntry& e) {
  Bytes b;
  b.s32(e.uType).s32(e.uOffset).s32(e.uLen);
  for (uint8_t v : e.guid) b.u8(v);
  return b;
}

// Spreads 24 characters over uOffset (4), uLen (4) and the GUID (16). The integers are assembled
// low byte first, so that DictEntryBytes writes the text back unbroken from byte 4 of the entry.
DictEntry DictRemark(std::string_view text) {
  Bytes t;
  t.chars(text, 24);
  auto le32 = [&](size_t i) {
    return int32_t(uint32_t(t[i]) | uint32_t(t[i + 1]) << 8 | uint32_t(t[i + 2]) << 16 |
                   uint32_t(t[i + 3]) << 24);
  };
  DictEntry e;
  e.uType = 0;
  e.uOffset = le32(0);
  e.uLen = le32(4);
  for (size_t i = 0; i < 16; ++i) e.guid[i] = t[8 + i];
  return e;
}

// Keeps the hex digits and drops braces and dashes; a number of digits other than 32 throws. A
// text starting 00112233-4455-6677 gives 33 22 11 00 55 44 77 66.
std::array<uint8_t, 16> GuidBytes(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  if (digits.size() != 32) throw std::logic_error("GuidBytes: not a GUID text");
  std::array<uint8_t, 16> in{};
  for (size_t i = 0; i < 16; ++i) in[i] = uint8_t(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
  // First three groups little-endian, the last two as written.
  std::array<uint8_t, 16> g{in[3], in[2], in[1], in[0], in[5], in[4], in[7], in[6],
                            in[8], in[9], in[10], in[11], in[12], in[13], in[14], in[15]};
  return g;
}

// Makes 16 bytes, the marker directly behind the 12 of VPOSITION. fail counts from the first byte,
// so 16 leads just past the marker.
Bytes StartCode(int16_t fail, int16_t marker) {
  Bytes b;
  b.u16(0x3A).s16(fail).u16(0).u16(100).u16(0).s16(0);  // BGL_VPOSITION
  b.u16(0x8E).s16(marker);                              // BGL_VFILE_MARKER
  return b;
}

// fail counts from VPOSITION, which stands 2 bytes in, so 12 leads to the end of these 14 bytes.
Bytes PerspectiveStartCode(int16_t fail) {
  Bytes b;
  b.u16(0x76);                                          // BGL_BGL
  b.u16(0x3A).s16(fail).u16(0).u16(100).u16(0).s16(0);  // BGL_VPOSITION
  return b;
}

ModelFile Fs98Model(const Bytes& code, Fs98Tool tool, std::string_view tool_text) {
  size_t start = 0x1204;
  switch (tool) {
    case Fs98Tool::Stock: case Fs98Tool::AF99: start = 0x1204; break;
    case Fs98Tool::AF99C: start = 0xE64; break;
    case Fs98Tool::FSDS: start = 0x10AC; break;
    case Fs98Tool::FSDSC: start = 0x1064; break;
  }
  ModelFile m;
  Bytes& b = m.bytes;
  b.at(0x83C).strz("MDL610.MOD");
  b.at(start - 8).s32(Size32(code));
  m.code_start = int32_t(start);
  b.at(start).append(code);
  m.code_end = Size32(b);
  if (tool != Fs98Tool::Stock) {
    const bool af99 = tool == Fs98Tool::AF99 || tool == Fs98Tool::AF99C;
    if (tool_text.empty()) tool_text = af99 ? kAf99Text : kFsdsText;
    // The tool's word goes on an even position and must end within the search range behind the
    // code start, so the code may take at most 4094 bytes.
    b.align(2);
    if (b.size() + 2 > start + kCodeSearchRange)
      throw std::logic_error("Fs98Model: code too long for the tool text");
    if (af99)
      b.u16(0x1A).zeros(12).strz(tool_text);  // text 14 bytes behind the word
    else
      b.u16(0x3E).zeros(4).strz(tool_text);  // text 6 bytes behind the word
  }
  return m;
}

namespace {
ModelFile FsimLayout(const Bytes& code, std::string_view keyword) {
  ModelFile m;
  Bytes& b = m.bytes;
  // The code length lies 0x1C before the code, at 0xA18, and the keyword 8 before it; the two
  // callers differ only in the keyword.
  b.at(0xA34 - 0x1C).s32(Size32(code));
  b.at(0xA2C).str(keyword);
  m.code_start = 0xA34;
  b.at(0xA34).append(code);
  m.code_end = Size32(b);
  return m;
}
}  // namespace
ModelFile FsimModel(const Bytes& code) { return FsimLayout(code, "FSIM"); }
ModelFile Cfs1Model(const Bytes& code) { return FsimLayout(code, "CBFS"); }

ModelFile Fs2000Model(const Bytes& code, const std::vector<DictEntry>& dict) {
  // The dictionary must end before the length field at 0x3194 - 0x1C = 0x3178. That leaves 260
  // bytes, room for nine entries of 28.
  if (0x3074 + 28 * dict.size() > 0x3178) throw std::logic_error("Fs2000Model: DICT too long");
  ModelFile m;
  Bytes& b = m.bytes;
  Bytes entries = Entries(dict);
  b.at(0x3070).s32(4 + Size32(entries)).append(entries);
  b.at(0x3194 - 0x1C).s32(Size32(code));
  b.at(0x318C).str("FS2J");
  m.code_start = 0x3194;
  b.at(0x3194).append(code);
  m.code_end = Size32(b);
  return m;
}

ModelFile Cfs2Model(const Bytes& code, std::string_view stored_path,
                    const std::vector<DictEntry>& dict, std::string_view header_name) {
  constexpr size_t C = 0x3030;
  // The path and its closing zero must end before the header at 0x3030.
  if (kCfs2PathOffset + stored_path.size() + 1 > C)
    throw std::logic_error("Cfs2Model: stored path too long");
  ModelFile m;
  Bytes& b = m.bytes;
  if (!stored_path.empty()) b.at(kCfs2PathOffset).strz(stored_path);
  Bytes entries = Entries(dict);
  const int32_t dict_offset = 4 + Size32(entries);
  b.at(C).chars(header_name, 4).s32(36);
  // The first field is computed from the dictionary's size: two entries give dict_offset 60 and so
  // 0x1000309C.
  b.append(Mdlh(0x10000000 + ((dict_offset + 0x3060) & 0xFFFF), Size32(code), 0, 0x10003060,
                ParamsLength(dict), "CFS2", 5000));
  b.s32(0x19B0).s32(0xFA000).s32(dict_offset).append(entries);
  m.code_start = Size32(b);  // C + 48 + the DICT offset field
  // The code starts 52 bytes plus 28 per entry behind C, so 290 entries are the most that pass.
  if (size_t(m.code_start) >= C + 0x2000) throw std::logic_error("Cfs2Model: DICT too long");
  b.append(code);
  m.code_end = Size32(b);
  return m;
}

ModelFile Cfs2ConvertedModel(const Bytes& code, const std::vector<DictEntry>& dict) {
  constexpr size_t C = 0x5000;
  ModelFile m;
  Bytes& b = m.bytes;
  Bytes entries = Entries(dict);
  const int32_t dict_offset = 4 + Size32(entries);
  b.at(C).str("MDL2").s32(36);
  b.append(Mdlh(0x10000000 + ((dict_offset + 0x3060) & 0xFFFF), Size32(code), 0, 0x10003060,
                ParamsLength(dict), "CFS2", 5000));
  b.s32(dict_offset).append(entries);
  // This tag and length take the 8 bytes that Cfs2Model spends on two extra fields, so code_start
  // follows the same formula.
  b.str("BGL ").s32(Size32(code));
  m.code_start = Size32(b);  // C + 48 + the DICT offset field
  if (size_t(m.code_start) >= C + 0x2000) throw std::logic_error("Cfs2ConvertedModel: DICT too long");
  b.append(code);
  m.code_end = Size32(b);
  return m;
}

std::string ZarcProductLine() {
  std::string line = std::string(program_version_str) + " by " + std::string(program_author_str);
  // resize cuts a long text or pads a short one with spaces; the zero then replaces the last of
  // the 40 characters.
  line.resize(40, ' ');
  line[39] = '\0';
  return line;
}

ModelFile RiffModel(const Bytes& code, const RiffParts& parts) {
  ModelFile m;
  AppendRiff(m.bytes, code, parts, m);
  return m;
}

ModelFile Fs2002Model(const Bytes& code, RiffTool tool) {
  RiffParts parts;
  parts.tool = tool;
  return RiffModel(code, parts);
}

ModelFile Fs2004GmaxModel(const Bytes& code) {
  RiffParts parts;
  parts.tool = RiffTool::Gmax;
  parts.tool_text = std::string(kGmax2004Text);
  return RiffModel(code, parts);
}

ModelFile Cfs2RiffModel(const Bytes& code, const RiffParts& parts, std::string_view stored_path) {
  ModelFile m;
  Bytes& b = m.bytes;
  if (!stored_path.empty()) b.at(kCfs2PathOffset).strz(stored_path);
  // AppendRiff begins at the current end, so the file is brought to 0x5000 first. A stored path
  // has to end before that.
  b.at(0x5000);
  AppendRiff(b, code, parts, m);
  return m;
}

ModelFile RawSceneryObject(const Bytes& code) {
  ModelFile m;
  // The stored value is 2 less than the size of the code: 98 for 100 bytes.
  m.bytes.s32(Size32(code) - 2);
  m.code_start = 4;
  m.bytes.append(code);
  m.code_end = Size32(m.bytes);
  return m;
}

namespace {

// Bounds and band of the sample scenery (around Toronto).
constexpr int32_t kNorth = 0x004A9C90, kSouth = 0x0048EA75;
// These literals exceed the range of int32_t; the casts give the negative values with the same
// bits.
constexpr int32_t kEast = int32_t(0xC7D27D29), kWest = int32_t(0xC71C71C8);
constexpr int16_t kLatMin = 0x2475, kLatMax = 0x254E;
constexpr int32_t kLat = 0x004A1071, kLon = int32_t(0xC75FB326);

// The 128 bytes of a file header in front of its name field.
Bytes FileHeaderFront(int32_t south, int32_t west, int32_t object_ptr, int32_t library_ptr,
                      const std::array<uint8_t, 8>& library_min,
                      const std::array<uint8_t, 8>& library_max) {
  Bytes b;
  b.u16(1).s32(kNorth).s32(south).s32(kEast).s32(west);
  b.s32(0).u16(0).u16(0);  // VOR pointer and range
  b.zeros(24);             // six free longs
  b.s32(0).s32(0);         // MSA and terrain data
  b.s32(object_ptr).s32(library_ptr);
  // 66 bytes are written by now. Filling to 86 puts the library bounds at 86 and 94, 8 bytes each;
  // the last fill brings the whole to 128.
  b.zeros(86 - b.size());  // facilities .. dynamic data
  for (uint8_t v : library_min) b.u8(v);
  for (uint8_t v : library_max) b.u8(v);
  b.zeros(128 - b.size());
  return b;
}

}  // namespace

ModelFile SceneryFile(const Bytes& code, std::string_view product, uint8_t header_code) {
  ModelFile m;
  Bytes& b = m.bytes;
  // 160 is the 128-byte front plus the 32-byte name, where the latitude band begins.
  b.append(FileHeaderFront(kSouth, kWest, 160, 0, {}, {}));
  b.chars(product, 32);
  b.u8(0x15).s16(kLatMin).s16(kLatMax).s32(10).u8(0);  // latitude band, area header 10 behind
  b.u8(header_code).s32(kLat).s32(kLon).u8(0x23);
  // The stored length counts the header as well: 10 bytes before the field and 4 or 2 of the field
  // itself. The short form holds code up to 65523 bytes.
  if (header_code > 5)
    b.s32(Size32(code) + 14);
  else
    b.u16(uint16_t(code.size() + 12));
  m.code_start = Size32(b);
  b.append(code);
  m.code_end = Size32(b);
  return m;
}

LibraryFile SceneryLibrary(const std::vector<LibraryObject>& objects, std::string_view product) {
  std::array<uint32_t, 2> lo{UINT32_MAX, UINT32_MAX}, hi{0, 0};
  for (const LibraryObject& o : objects)
    for (size_t k = 0; k < 2; ++k) {
      // Each of the two words is bounded on its own, so lo and hi need not belong to one object.
      lo[k] = std::min(lo[k], o.guid[k]);
      hi[k] = std::max(hi[k], o.guid[k]);
    }
  if (objects.empty()) lo = {0, 0};
  auto pack = [](const std::array<uint32_t, 2>& v) {
    std::array<uint8_t, 8> r{};
    for (size_t k = 0; k < 2; ++k)
      for (size_t i = 0; i < 4; ++i) r[4 * k + i] = uint8_t(v[k] >> (8 * i));
    return r;
  };
  LibraryFile f;
  Bytes& b = f.bytes;
  b.append(FileHeaderFront(0, 0, 0, 168, pack(lo), pack(hi)));
  if (product.empty()) {
    std::string name = ZarcProductLine();
    name[39] = '\n';
    b.str(name);
  } else {
    b.chars(product, 40);
  }
  const int32_t n = int32_t(objects.size());
  // Offsets count from the start of the directory, which has 20 bytes per object and a closing
  // zero: with two objects the first header lies at 44. An object then takes 41 header bytes, its
  // title and its code.
  int32_t ofs = 20 * n + 4;
  for (const LibraryObject& o : objects) {
    b.s32(ofs);
    for (uint32_t g : o.guid) b.u32(g);
    ofs += 41 + int32_t(o.title.size()) + Size32(o.code);
  }
  b.s32(0);
  for (const LibraryObject& o : objects) {
    f.header_at.push_back(Size32(b));
    for (uint32_t g : o.guid) b.u32(g);
    b.u8(o.power).s32(41 + int32_t(o.title.size())).s32(Size32(o.code));
    b.s32(o.object_size).s32(o.object_scale).s32(o.object_type).s32(o.object_properties);
    b.str(o.title);
    f.code_at.push_back(Size32(b));
    b.append(o.code);
  }
  f.end = Size32(b);
  return f;
}

}  // namespace zarc::test
