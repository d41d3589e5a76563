/*
 * Encodes through libpng's simplified API in two calls, one to measure and one to write, turning a
 * failure of either into an error that carries libpng's message.
 */
#include "platform/desktop/icons/png_encode.h"

#include <png.h>

namespace pelk::desktop {

Result<std::vector<uint8_t>, std::string> encode_png(const std::vector<uint8_t>& rgba, int size) {
  // libpng is given only a pointer and the dimensions, so the length must be proved here: size 16
  // needs exactly 1024 bytes.
  if (size <= 0 || rgba.size() != static_cast<size_t>(size) * static_cast<size_t>(size) * 4) {
    return Err(std::string("the pixels do not make a square of the given size"));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  // First ask how long the file will be, then write it there.
  png_alloc_size_t length = 0;
  if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr)) {
    // The message lives inside the image, so it is copied out first.
    std::string why = image.message;
    png_image_free(&image);
    return Err(why);
  }
  std::vector<uint8_t> out(length);
  if (!png_image_write_to_memory(&image, out.data(), &length, 0, rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return Err(why);
  }
  out.resize(length);
  return out;
}

}  // namespace pelk::desktop
