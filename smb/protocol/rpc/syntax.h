// The interface and transfer syntaxes the share-list pipe speaks, as 16-byte UUIDs in their wire
// form (the first three fields little-endian), and the version its answers give each.
// Thread-safe: constants.
#pragma once

#include <array>
#include <cstdint>

namespace pelk::smb::dcerpc {

using Uuid = std::array<uint8_t, 16>;

// 4b324fc8-1670-01d3-1278-5a47bf6ee188, the share-list interface.
inline constexpr Uuid kSrvsvcInterface = {0xc8, 0x4f, 0x32, 0x4b, 0x70, 0x16, 0xd3, 0x01,
                                          0x12, 0x78, 0x5a, 0x47, 0xbf, 0x6e, 0xe1, 0x88};
// 8a885d04-1ceb-11c9-9fe8-08002b104860, the NDR transfer syntax.
inline constexpr Uuid kNdrSyntax = {0x04, 0x5d, 0x88, 0x8a, 0xeb, 0x1c, 0xc9, 0x11,
                                    0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60};
inline constexpr uint32_t kNdrVersion = 2;

}  // namespace pelk::smb::dcerpc
