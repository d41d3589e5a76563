// The drives waiting on this device's key, as operation 39 asked with no body lists them: each
// drive's id and folder and the stanzas its key is sealed in, one per device that may open it; and
// the byte readers that reply is read with, which the drive-key hand-down reads its own answers
// with too. The drive list reads which drives wait; the hand-down reads the stanzas.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/daemon/wire_text.h"
#include "platform/curve25519.h"

namespace pelk::app {

struct KeyStanza {
  std::string recipient;
  platform::Key32 sender{};
  bool operator==(const KeyStanza&) const = default;
};

struct DriveWaitingOnKey {
  std::string driveID;
  std::string folder;
  std::vector<KeyStanza> stanzas;  // in the daemon's order
  bool operator==(const DriveWaitingOnKey&) const = default;
};

// The waiting list of an operation 39 reply; nothing when any field of it is missing. Bytes after
// the list are left unread.
std::optional<std::vector<DriveWaitingOnKey>> decodeDrivesWaitingOnKey(BodyView reply);

// Readers at a position that they move past what they read; nothing when too few bytes remain.
std::optional<uint32_t> readU32(BodyView bytes, size_t& position);
std::optional<Bytes> readBytes(BodyView bytes, size_t& position, size_t count);
// A 16-bit big-endian count, then that many bytes as UTF-8 with invalid sequences replaced.
std::optional<std::string> readText(BodyView bytes, size_t& position);

}  // namespace pelk::app
