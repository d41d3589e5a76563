/*
 * Reads the reply front to back through one shared position. Each reader checks the remaining
 * length before it touches a byte and moves the position only when it succeeds, so a failed read
 * leaves the caller where it was. The decoder chains the readers and gives up at the first missing
 * field, so a caller gets the whole list or nothing.
 */
#include "app/spine/daemon/key_waiting_records.h"

#include <algorithm>

namespace pelk::app {

std::optional<uint32_t> readU32(BodyView bytes, size_t& position) {
  // The position is compared first because the subtraction is unsigned and would wrap for a
  // position past the end.
  if (position > bytes.size() || bytes.size() - position < 4) return std::nullopt;
  uint32_t v = 0;
  // The first byte ends up highest: 0, 3, 'a', 'b' reads as 0x00036162.
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | bytes[position + i];
  position += 4;
  return v;
}

std::optional<Bytes> readBytes(BodyView bytes, size_t& position, size_t count) {
  if (position > bytes.size() || bytes.size() - position < count) return std::nullopt;
  Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(position),
            bytes.begin() + static_cast<std::ptrdiff_t>(position + count));
  position += count;
  return out;
}

std::optional<std::string> readText(BodyView bytes, size_t& position) {
  if (position > bytes.size() || bytes.size() - position < 2) return std::nullopt;
  const size_t count = (static_cast<size_t>(bytes[position]) << 8) | bytes[position + 1];
  size_t at = position + 2;
  auto text = readWireTextBody(bytes, at, count);
  if (!text) return std::nullopt;
  position = at;
  return text;
}

std::optional<std::vector<DriveWaitingOnKey>> decodeDrivesWaitingOnKey(BodyView reply) {
  size_t at = 0;
  const auto drives = readU32(reply, at);
  if (!drives) return std::nullopt;
  std::vector<DriveWaitingOnKey> list;
  for (uint32_t d = 0; d < *drives; ++d) {
    DriveWaitingOnKey w;
    auto id = readText(reply, at);
    // Each read runs only if the one before it succeeded, so testing the last covers all three.
    auto folder = id ? readText(reply, at) : std::nullopt;
    auto stanzas = folder ? readU32(reply, at) : std::nullopt;
    if (!stanzas) return std::nullopt;
    w.driveID = std::move(*id);
    w.folder = std::move(*folder);
    for (uint32_t s = 0; s < *stanzas; ++s) {
      auto recipient = readText(reply, at);
      auto sender = recipient ? readBytes(reply, at, 32) : std::nullopt;
      if (!sender) return std::nullopt;
      KeyStanza stanza{std::move(*recipient), {}};
      std::copy(sender->begin(), sender->end(), stanza.sender.begin());
      w.stanzas.push_back(std::move(stanza));
    }
    list.push_back(std::move(w));
  }
  return list;
}

}  // namespace pelk::app
