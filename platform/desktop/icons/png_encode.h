// PNG encoding of square RGBA pixels, through libpng.
//
// Thread-safety: any threads; each call has its own encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace pelk::desktop {

// The PNG file of `size` × `size` straight RGBA pixels (rows from the top), or libpng's reason.
Result<std::vector<uint8_t>, std::string> encode_png(const std::vector<uint8_t>& rgba, int size);

}  // namespace pelk::desktop
