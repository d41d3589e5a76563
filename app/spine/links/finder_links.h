// The two questions the file manager's extension asks through pelkdrive:// links. Each parser
// answers none for any link that is not its own or is malformed (nothing is logged; the router
// then tries its next route).
//   pelkdrive://confirm-online-only?token=<uuid>[&bytes=<n>]&name=<item>[&name=...]
//     the items to make online only, in the extension's order; the first "token" item must be a
//     UUID and is kept as received; at least one "name" (an empty one counts, one without a value
//     does not); "bytes" is the room freed, unknown when missing or not an unsigned 64-bit decimal.
//   pelkdrive://versions?token=<uuid>&drive=drive-<8>.sock&path=/<path>
//     the file whose versions are asked for: its drive's socket file name (no "/") and its path
//     inside the drive, "/" followed by components that are neither empty, "." nor "..", hold no
//     NUL and are at most 255 bytes of UTF-8.
// Scheme and host compare exactly, case included; items may come in any order.
//
// Thread-safety: plain functions of their argument.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::spine {

struct OnlineOnlyAsk {
  std::string token;
  std::vector<std::string> names;
  std::optional<uint64_t> bytes;
  bool operator==(const OnlineOnlyAsk&) const = default;
};

struct VersionsLink {
  std::string socket;
  std::string path;
  bool operator==(const VersionsLink&) const = default;
};

std::optional<OnlineOnlyAsk> confirmOnlineOnlyLink(const QString& link);
std::optional<VersionsLink> versionsLink(const QString& link);

}  // namespace pelk::spine
