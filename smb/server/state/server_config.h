// ServerConfig: what the builder settles about the server before it exists. A plain value.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <asio/ip/tcp.hpp>

namespace pelk::smb {

inline constexpr uint32_t kDefaultMaxRead = 1'048'576;
inline constexpr uint32_t kDefaultMaxWrite = 1'048'576;

struct ServerConfig {
  std::string server_name;
  asio::ip::tcp::endpoint listen;
  std::array<uint8_t, 16> server_guid{};
  uint32_t max_read = kDefaultMaxRead;
  uint32_t max_write = kDefaultMaxWrite;
};

}  // namespace pelk::smb
