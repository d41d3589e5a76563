// The built-in volume mark: the ICNS image of the product mark that a share serves as its
// ".VolumeIcon.icns" when it has no icon of its own. The build draws it (pelk_make_volume_mark) and
// compiles its bytes in.
//
// Thread-safety: any threads; the bytes are made once and never change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pelk::smb::adapter {

using IconBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The mark's bytes; every call answers the same shared buffer.
IconBytes built_in_mark();

}  // namespace pelk::smb::adapter
