// Composers of the scenery files of the section-table form: the 0x38-byte file header, the
// section table, the subsection entries, and the model-data block with its model entries.
//
// SectionFile lays out any sections with their blocks; ModelLibrary composes a model library
// from models and lets each entry be broken on purpose (an offset or a size that leaves its
// block, bytes that are no RIFF model).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

struct SectionBlock {
  uint32_t id = 0;
  uint32_t record_count = 1;
  Bytes data;
};
struct SectionContent {
  uint32_t type = 0x2B;
  uint32_t flags = 5;
  std::vector<SectionBlock> blocks;
};
struct SectionHeader {
  uint64_t time = 0x01CCBE4A356EE860;  // a FILETIME
  std::array<uint32_t, 8> words{2, 0, 0, 0, 0, 0, 0, 0};
  std::optional<uint32_t> section_count;  // default: the sections given
};

// Header, section table, every section's subsection entries (16 bytes each), then every
// block's data, in the order given. The offsets of each part are returned.
struct SectionLayout {
  Bytes bytes;
  std::vector<size_t> section_at;                // the table entries
  std::vector<std::vector<size_t>> subsection_at;  // per section, per block
  std::vector<std::vector<size_t>> data_at;        // per section, per block
};
SectionLayout SectionFile(const std::vector<SectionContent>& sections, const SectionHeader& h = {});

// One model of a library: its GUID (registry text form) and its bytes; the offset and size
// of its entry default to where the model is put.
struct LibraryModel {
  std::string guid;
  Bytes bytes;
  std::optional<int32_t> ofs, size;
};
// The model-data block: the entries, then the models one after another.
Bytes ModelBlock(const std::vector<LibraryModel>& models);
// A library of one model-data section with one block.
struct ModelLibraryFile {
  Bytes bytes;
  size_t block_at = 0;
  std::vector<size_t> model_at;  // where each model's bytes were put
};
ModelLibraryFile ModelLibrary(const std::vector<LibraryModel>& models, const SectionHeader& h = {});

// A small RIFF model of the FS2004 scenery form: "RIFF", its length, "MDL9", an MDLH
// section and a BGL section holding `code` (a model beginning and its end by default).
Bytes SmallMdl9(const Bytes& code = {});

}  // namespace zarc::test
