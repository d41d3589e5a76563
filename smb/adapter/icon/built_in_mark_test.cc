// The built-in mark is a whole ICNS image: its header's length is the file's, its elements come in
// the agreed order, and every image element decodes to the pixels its slot stands for.
#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smb/adapter/icon/built_in_mark.h"

namespace pelk::smb::adapter {
namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct Element {
  std::string type;
  std::vector<uint8_t> data;
};

// Decodes a PNG to straight RGBA; fails the test when libpng refuses it.
std::vector<uint8_t> decode(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << "libpng: " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng: " << image.message;
    png_image_free(&image);
    return {};
  }
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(BuiltInMark, IsAWholeIcnsImageWithEveryElementInOrder) {
  const IconBytes mark = built_in_mark();
  ASSERT_EQ(mark, built_in_mark());
  const std::vector<uint8_t>& b = *mark;
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "icns");
  EXPECT_EQ(be32(b.data() + 4), b.size());

  std::vector<Element> elements;
  size_t at = 8;
  while (at < b.size()) {
    ASSERT_LE(at + 8, b.size()) << "element header cut short at " << at;
    const uint32_t length = be32(b.data() + at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, b.size()) << "element at " << at << " runs past the end";
    elements.push_back({std::string(b.begin() + at, b.begin() + at + 4),
                        std::vector<uint8_t>(b.begin() + at + 8, b.begin() + at + length)});
    at += length;
  }
  EXPECT_EQ(at, b.size());

  struct Slot {
    const char* type;
    uint32_t pixels;
  };
  const Slot slots[] = {{"ic12", 64}, {"ic07", 128}, {"ic13", 256}, {"ic08", 256}, {"ic04", 16},
                        {"ic14", 512}, {"ic05", 32},  {"ic11", 32}};
  ASSERT_EQ(elements.size(), std::size(slots) + 1);
  for (size_t i = 0; i < std::size(slots); ++i) {
    SCOPED_TRACE(slots[i].type);
    EXPECT_EQ(elements[i].type, slots[i].type);
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> pixels = decode(elements[i].data, width, height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(width, slots[i].pixels);
    EXPECT_EQ(height, slots[i].pixels);
    // The mark is drawn, not blank: a transparent corner, an opaque middle.
    EXPECT_EQ(pixels[3], 0);
    const size_t middle = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    EXPECT_EQ(pixels[middle + 3], 255);
  }

  const Element& info = elements.back();
  EXPECT_EQ(info.type, "info");
  const std::string plist(info.data.begin(), info.data.end());
  EXPECT_EQ(plist.rfind("<?xml ", 0), 0u);
  EXPECT_NE(plist.find("<plist version=\"1.0\"><dict><key>name</key><string>pelkDrive</string></dict></plist>"),
            std::string::npos);
}

}  // namespace
}  // namespace pelk::smb::adapter
