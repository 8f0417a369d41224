// A PNG file read back with libpng, as 8-bit RGB pixels, for the tests of the picture of /v.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zarc::test {

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
  std::string error;         // empty when the file was read

  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  bool same(int x, int y, const uint8_t* c) const {
    const uint8_t* p = at(x, y);
    return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
  }
};

inline PngImage ReadPng(const std::string& path) {
  PngImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    out.error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGB;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    out.error = image.message;
    out.rgb.clear();
    return out;
  }
  out.width = int(image.width), out.height = int(image.height);
  return out;
}

}  // namespace zarc::test
