// The LOCK request: the open it names and the byte ranges to lock or unlock, one element each (the
// response is the four-byte body of small_bodies.h).
// Thread-safe: no state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "smb/protocol/messages/file_id.h"
#include "smb/protocol/proto_error.h"

namespace pelk::smb {

// The flags of one element.
inline constexpr uint32_t kLockFlagShared = 0x00000001;
inline constexpr uint32_t kLockFlagExclusive = 0x00000002;
inline constexpr uint32_t kLockFlagUnlock = 0x00000004;
inline constexpr uint32_t kLockFlagFailImmediately = 0x00000010;

struct LockElement {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint32_t flags = 0;
  uint32_t reserved = 0;

  bool operator==(const LockElement&) const = default;
};

struct LockRequest {
  uint16_t structure_size = 0;
  uint32_t lock_sequence = 0;
  FileId file_id;
  // As many as LockCount says, at least one.
  std::vector<LockElement> locks;

  // A LockCount of 0, or more elements declared than the body holds, is refused; bytes after the
  // last element are ignored.
  static ProtoResult<LockRequest> parse(std::span<const uint8_t> body);
};

}  // namespace pelk::smb
