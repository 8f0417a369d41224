// The test byte builder: composes files byte by byte, little-endian, with readable calls.
// Record and model composers (Classic.h, Fs2000.h, Riff.h, Models.h, ...) build on it; they
// write fields one by one and never use the program's own record layouts, so a test compares
// the program against an independent description of the format.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zarc::test {

class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> init) : data_(init) {}

  Bytes& u8(uint8_t v);
  Bytes& s8(int8_t v) { return u8(uint8_t(v)); }
  Bytes& u16(uint16_t v);
  Bytes& s16(int16_t v) { return u16(uint16_t(v)); }
  Bytes& u32(uint32_t v);
  Bytes& s32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& f32(float v);
  Bytes& f64(double v);
  Bytes& str(std::string_view s);                // the characters, no terminator
  Bytes& strz(std::string_view s);               // the characters and a zero byte
  Bytes& chars(std::string_view s, size_t n);    // fixed field of n bytes, zero-padded or cut
  Bytes& zeros(size_t n);
  Bytes& fill(size_t n, uint8_t v);
  Bytes& append(const Bytes& other);
  Bytes& append(const std::vector<uint8_t>& other);
  Bytes& at(size_t offset);                      // zero-pad up to offset (never backwards)
  Bytes& align(size_t n);                        // zero-pad to a multiple of n

  // Overwrite already written bytes.
  Bytes& put_u16(size_t offset, uint16_t v);
  Bytes& put_u32(size_t offset, uint32_t v);
  Bytes& put_s32(size_t offset, int32_t v) { return put_u32(offset, uint32_t(v)); }
  Bytes& put_str(size_t offset, std::string_view s);
  Bytes& truncate(size_t n);

  size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  std::vector<uint8_t> slice(size_t offset, size_t n) const;

  // Writes the bytes to a host file (created or truncated).
  void write(const std::string& host_path) const;

 private:
  std::vector<uint8_t> data_;
};

// A fresh directory with a short host path (program paths may hold at most 79 characters,
// 67 for the directory), removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // ends with "/"
  std::string file(std::string_view name) const { return path_ + std::string(name); }
  std::string write(std::string_view name, const Bytes& bytes) const;  // returns the path
  std::string write_text(std::string_view name, std::string_view text) const;

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& host_path);
std::string ReadFileText(const std::string& host_path);
bool HostFileExists(const std::string& host_path);
std::vector<std::string> SplitLines(const std::string& text);  // on "\n", last empty dropped

// Path of a file under ../shared/realdata (empty when the folder is not there).
std::string RealData(std::string_view relative);
// Path of a file of the source tree.
std::string SourceFile(std::string_view relative);

}  // namespace zarc::test
