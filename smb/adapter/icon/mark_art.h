// The product mark as pixels: a rounded drive seen from the front, lit from above, with a darker
// front band, a status light, and an open orbit emblem (a ring with a node in its gap) on its face.
// No letters, so it reads the same at every size. Drawn from distances to its shapes, so every size
// from 16 pixels up is anti-aliased without a resampler.
//
// Thread-safety: any threads; it keeps no state.
#pragma once

#include <cstdint>
#include <vector>

namespace pelk::smb::adapter {

// The mark on a transparent square of `size` pixels a side: straight (not premultiplied) RGBA, eight
// bits a channel, rows from the top.
std::vector<uint8_t> draw_mark(int size);

}  // namespace pelk::smb::adapter
