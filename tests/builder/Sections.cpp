/*
 * Composes section-table scenery files in memory and reports where each part landed. Positions are
 * worked out before anything is written, so the table and the entries can point ahead to bytes
 * appended later. A model library is one such file whose single block holds 24-byte model entries
 * followed by the models.
 */
#include "builder/Sections.h"

#include "builder/Riff.h"

namespace zarc::test {

SectionLayout SectionFile(const std::vector<SectionContent>& sections, const SectionHeader& h) {
  SectionLayout l;
  Bytes& b = l.bytes;
  b.u32(0x19920201).u32(0x38).u32(uint32_t(h.time)).u32(uint32_t(h.time >> 32));
  // An override changes only this field; the table still gets one entry per given section.
  b.u32(0x08051803).u32(h.section_count.value_or(uint32_t(sections.size())));
  for (uint32_t w : h.words) b.u32(w);
  // Where everything goes: the table, then all subsection entries, then all data.
  size_t sub = 0x38 + 20 * sections.size();
  // With one section of one block, the entries start at 56 + 20 = 76 and the data at 76 + 16 = 92.
  size_t data = sub;
  for (const SectionContent& s : sections) data += 16 * s.blocks.size();
  for (const SectionContent& s : sections) {
    l.section_at.push_back(b.size());
    b.u32(s.type).u32(s.flags).u32(uint32_t(s.blocks.size())).u32(uint32_t(sub));
    b.u32(uint32_t(16 * s.blocks.size()));
    sub += 16 * s.blocks.size();
  }
  for (const SectionContent& s : sections) {
    l.subsection_at.emplace_back();
    l.data_at.emplace_back();
    for (const SectionBlock& k : s.blocks) {
      l.subsection_at.back().push_back(b.size());
      l.data_at.back().push_back(data);
      b.u32(k.id).u32(k.record_count).u32(uint32_t(data)).u32(uint32_t(k.data.size()));
      data += k.data.size();
    }
  }
  for (const SectionContent& s : sections)
    for (const SectionBlock& k : s.blocks) b.append(k.data);
  return l;
}

Bytes ModelBlock(const std::vector<LibraryModel>& models) {
  Bytes b;
  int32_t at = int32_t(24 * models.size());
  for (const LibraryModel& m : models) {
    const auto g = guid_bytes(m.guid);
    b.append(std::vector<uint8_t>(g.begin(), g.end()));
    // Offsets count from the block's start, so a lone model gets 24.
    b.s32(m.ofs.value_or(at)).s32(m.size.value_or(int32_t(m.bytes.size())));
    // Advances by the real size, so an overridden entry leaves the later defaults correct.
    at += int32_t(m.bytes.size());
  }
  for (const LibraryModel& m : models) b.append(m.bytes);
  return b;
}

ModelLibraryFile ModelLibrary(const std::vector<LibraryModel>& models, const SectionHeader& h) {
  SectionContent s;
  s.blocks.push_back({0, uint32_t(models.size()), ModelBlock(models)});
  SectionLayout l = SectionFile({s}, h);
  ModelLibraryFile f;
  f.block_at = l.data_at[0][0];
  // Uses real sizes too, so these positions hold even when an entry's offset or size is
  // overridden.
  size_t at = f.block_at + 24 * models.size();
  for (const LibraryModel& m : models) {
    f.model_at.push_back(at);
    at += m.bytes.size();
  }
  f.bytes = std::move(l.bytes);
  return f;
}

Bytes SmallMdl9(const Bytes& code) {
  Bytes c = code;
  if (c.empty()) {
    bgl_begin(c, 0x900);
    bgl_end(c);
  }
  Bytes b;
  riff_header(b, 0, {.product_code = "FS80", .build_number = 0x900});
  b.put_str(8, "MDL9");
  bgls(b, c);
  riff_close(b);
  return b;
}

}  // namespace zarc::test
