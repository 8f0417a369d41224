/*
 * Grows one byte vector through chained calls and supplies the file helpers that tests need around
 * it. The appenders add at the end in little-endian order whatever the host's byte order, since
 * they shift values instead of copying memory. The put calls patch earlier positions, which lets a
 * caller write a placeholder first and fill in an offset once it is known. A finished buffer goes
 * to disk through TempDir, which owns a directory for its own lifetime, and the read helpers bring
 * files back for comparison.
 */
#include "builder/Builder.h"

#include <sys/stat.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zarc::test {

Bytes& Bytes::u8(uint8_t v) {
  data_.push_back(v);
  return *this;
}
Bytes& Bytes::u16(uint16_t v) {
  data_.push_back(uint8_t(v));
  data_.push_back(uint8_t(v >> 8));
  return *this;
}
Bytes& Bytes::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.push_back(uint8_t(v >> (8 * i)));
  return *this;
}
// The float's bit pattern goes through u32, so 1.0f (0x3F800000) is stored as 00 00 80 3F.
Bytes& Bytes::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
Bytes& Bytes::f64(double v) {
  uint64_t b = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) data_.push_back(uint8_t(b >> (8 * i)));
  return *this;
}
Bytes& Bytes::str(std::string_view s) {
  data_.insert(data_.end(), s.begin(), s.end());
  return *this;
}
Bytes& Bytes::strz(std::string_view s) { return str(s).u8(0); }
// A text of n or more characters fills the field with no terminator. With n = 4, "AB" gives 41 42
// 00 00 and "ABCDE" gives 41 42 43 44.
Bytes& Bytes::chars(std::string_view s, size_t n) {
  for (size_t i = 0; i < n; ++i) data_.push_back(i < s.size() ? uint8_t(s[i]) : 0);
  return *this;
}
Bytes& Bytes::zeros(size_t n) { return fill(n, 0); }
Bytes& Bytes::fill(size_t n, uint8_t v) {
  data_.insert(data_.end(), n, v);
  return *this;
}
Bytes& Bytes::append(const Bytes& other) { return append(other.data_); }
Bytes& Bytes::append(const std::vector<uint8_t>& other) {
  data_.insert(data_.end(), other.begin(), other.end());
  return *this;
}
// An offset equal to the current size is accepted and adds nothing; a smaller one throws, which
// exposes a record that ran past its expected place.
Bytes& Bytes::at(size_t offset) {
  if (offset < data_.size()) throw std::logic_error("Bytes::at would move backwards");
  data_.resize(offset, 0);
  return *this;
}
// A size of 5 aligned to 4 gains three zeros. The test of n first makes zero a no-op and avoids a
// modulo by zero.
Bytes& Bytes::align(size_t n) {
  while (n && data_.size() % n) data_.push_back(0);
  return *this;
}
// A patch beyond the end grows the buffer instead of failing: offset 10 on a 4-byte buffer leaves
// 12 bytes, with zeros at 4 to 9.
Bytes& Bytes::put_u16(size_t offset, uint16_t v) {
  if (data_.size() < offset + 2) data_.resize(offset + 2, 0);
  data_[offset] = uint8_t(v);
  data_[offset + 1] = uint8_t(v >> 8);
  return *this;
}
Bytes& Bytes::put_u32(size_t offset, uint32_t v) {
  if (data_.size() < offset + 4) data_.resize(offset + 4, 0);
  for (int i = 0; i < 4; ++i) data_[offset + i] = uint8_t(v >> (8 * i));
  return *this;
}
Bytes& Bytes::put_str(size_t offset, std::string_view s) {
  if (data_.size() < offset + s.size()) data_.resize(offset + s.size(), 0);
  std::memcpy(data_.data() + offset, s.data(), s.size());
  return *this;
}
// Only shortens; a larger n leaves the buffer as it is.
Bytes& Bytes::truncate(size_t n) {
  if (n < data_.size()) data_.resize(n);
  return *this;
}
std::vector<uint8_t> Bytes::slice(size_t offset, size_t n) const {
  // Returning here also keeps the subtraction below from wrapping. On 10 bytes, slice(8, 5) yields
  // the last two.
  if (offset >= data_.size()) return {};
  n = std::min(n, data_.size() - offset);
  return std::vector<uint8_t>(data_.begin() + long(offset), data_.begin() + long(offset + n));
}
void Bytes::write(const std::string& host_path) const {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data_.data()), std::streamsize(data_.size()));
  // A failed open leaves the stream in a failed state too, so this one test covers both opening
  // and writing.
  if (!out) throw std::runtime_error("cannot write " + host_path);
}

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so the template has to be a writable array.
  char tmpl[] = "/tmp/zt_XXXXXX";
  char* dir = mkdtemp(tmpl);
  if (!dir) throw std::runtime_error("mkdtemp failed");
  // file() joins names by plain concatenation and relies on this trailing slash.
  path_ = std::string(dir) + "/";
}
TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which matters in a
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
std::string TempDir::write(std::string_view name, const Bytes& bytes) const {
  std::string p = file(name);
  bytes.write(p);
  return p;
}
std::string TempDir::write_text(std::string_view name, std::string_view text) const {
  std::string p = file(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
  return p;
}

// A file that cannot be opened yields an empty vector, the same result as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
std::string ReadFileText(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// True for whatever stat can reach, directories included.
bool HostFileExists(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0;
}
// "a\n\nb\n" gives "a", "" and "b": inner empty lines stay, and a carriage return remains part of
// its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string RealData(std::string_view relative) {
  std::string root = ZARC_REALDATA_DIR;
  // The environment variable, when set, replaces the compiled-in root.
  if (const char* env = std::getenv("ZARC_REALDATA")) root = env;
  std::string p = root + "/" + std::string(relative);
  return HostFileExists(p) ? p : std::string();
}
std::string SourceFile(std::string_view relative) {
  return std::string(ZARC_SOURCE_DIR) + "/" + std::string(relative);
}

}  // namespace zarc::test
