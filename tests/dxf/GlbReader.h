// Reads GLB files back for the tests: with tinygltf (a glTF library of its own) for the
// content, and with the Khronos glTF validator (tests/dxf/check_glb.js under Node.js) for
// conformance.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "builder/Builder.h"
#include "dxf/DxfReader.h"

namespace zarc::test {

// The file at path read by tinygltf; err holds its complaints.
inline bool LoadGlb(const std::string& path, tinygltf::Model& model, std::string& err) {
  const std::string bytes = ReadFileText(path);
  tinygltf::TinyGLTF loader;
  std::string warn;
  return loader.LoadBinaryFromMemory(&model, &err, &warn,
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     unsigned(bytes.size()));
}

// The elements of an accessor as floats (width components each) or as indices.
inline std::vector<float> AccessorFloats(const tinygltf::Model& m, int accessor) {
  const tinygltf::Accessor& a = m.accessors.at(size_t(accessor));
  const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
  const size_t width = size_t(tinygltf::GetNumComponentsInType(uint32_t(a.type)));
  const unsigned char* p = m.buffers.at(size_t(v.buffer)).data.data() + v.byteOffset + a.byteOffset;
  std::vector<float> out(a.count * width);
  std::memcpy(out.data(), p, out.size() * sizeof(float));
  return out;
}
inline std::vector<uint32_t> AccessorIndices(const tinygltf::Model& m, int accessor) {
  const tinygltf::Accessor& a = m.accessors.at(size_t(accessor));
  const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
  const unsigned char* p = m.buffers.at(size_t(v.buffer)).data.data() + v.byteOffset + a.byteOffset;
  std::vector<uint32_t> out(a.count);
  for (size_t i = 0; i < a.count; ++i) {
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t x;
      std::memcpy(&x, p + 2 * i, 2);
      out[i] = x;
    } else {
      std::memcpy(&out[i], p + 4 * i, 4);
    }
  }
  return out;
}

struct GlbValidation {
  int status = -1;     // 0: every file without an error
  std::string output;  // one line per file, then each error
};

// Runs the Khronos validator over the files. The validator is installed by scripts/deps.
inline GlbValidation ValidateGlb(const std::vector<std::string>& paths) {
  std::string cmd = "node '" + SourceFile("tests/dxf/check_glb.js") + "' '" +
                    SourceFile(".tools/gltf-validator") + "'";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  GlbValidation r;
  RunReader(cmd, r.status, r.output);
  return r;
}

}  // namespace zarc::test
