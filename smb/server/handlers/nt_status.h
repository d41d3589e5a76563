// The NT statuses the server answers with, by the names the protocol gives them. Shared by the
// handlers and dispatch so that one status has one spelling.
#pragma once

#include <cstdint>

namespace pelk::smb {

inline constexpr uint32_t STATUS_SUCCESS = 0x00000000;
inline constexpr uint32_t STATUS_PENDING = 0x00000103;
inline constexpr uint32_t STATUS_NOTIFY_CLEANUP = 0x0000010B;
inline constexpr uint32_t STATUS_NOTIFY_ENUM_DIR = 0x0000010C;
inline constexpr uint32_t STATUS_END_OF_FILE = 0xC0000011;
inline constexpr uint32_t STATUS_MORE_PROCESSING_REQUIRED = 0xC0000016;
inline constexpr uint32_t STATUS_INVALID_PARAMETER = 0xC000000D;
inline constexpr uint32_t STATUS_ACCESS_DENIED = 0xC0000022;
inline constexpr uint32_t STATUS_OBJECT_NAME_NOT_FOUND = 0xC0000034;
inline constexpr uint32_t STATUS_LOCK_NOT_GRANTED = 0xC0000055;
inline constexpr uint32_t STATUS_LOGON_FAILURE = 0xC000006D;
inline constexpr uint32_t STATUS_RANGE_NOT_LOCKED = 0xC000007E;
inline constexpr uint32_t STATUS_INSUFFICIENT_RESOURCES = 0xC000009A;
inline constexpr uint32_t STATUS_NOT_SUPPORTED = 0xC00000BB;
inline constexpr uint32_t STATUS_NETWORK_NAME_DELETED = 0xC00000C9;
inline constexpr uint32_t STATUS_BAD_NETWORK_NAME = 0xC00000CC;
inline constexpr uint32_t STATUS_CANCELLED = 0xC0000120;
inline constexpr uint32_t STATUS_FILE_CLOSED = 0xC0000128;
inline constexpr uint32_t STATUS_INVALID_LOCK_RANGE = 0xC00001A1;
inline constexpr uint32_t STATUS_USER_SESSION_DELETED = 0xC0000203;

}  // namespace pelk::smb
