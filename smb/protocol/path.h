// SmbPath: a share-relative path cut into components, with an optional named stream, as the server
// names every file it opens. Every refusal is SmbError::NameInvalid. Paths are plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "smb/protocol/smb_error.h"

namespace pelk::smb {

struct SmbPath {
  // From the share root down; each is non-empty, not "." or "..", and holds none of \ / : " * < > ? |
  // nor a control character. Empty for the root.
  std::vector<std::string> components;
  // A stream name: non-empty, not beginning with "$" or ":", not ending with ":". None for the
  // unnamed data stream.
  std::optional<std::string> stream;

  // UTF-8 text: one leading "\" or "/" is dropped; "." components are skipped; "..", an empty
  // component (two separators, or one at the end), a refused character, a colon outside the last
  // component and ill-formed UTF-8 are refused. The last component's colon suffix is its stream
  // (split_stream). A plain name gives exactly one component equal to it.
  static SmbResult<SmbPath> from_str(std::string_view text);
  // UTF-16 units decoded strictly (an unpaired surrogate is refused), then from_str.
  static SmbResult<SmbPath> from_utf16(std::span<const uint16_t> units);

  SmbPath without_stream() const { return SmbPath{components, std::nullopt}; }
  bool is_root() const { return components.empty() && !stream; }
  // The components joined by "\" (no leading separator), then ":{stream}" when there is one.
  std::string display_backslash() const;
  // "\" for the root without a stream; otherwise display_backslash.
  std::string display() const;

  bool operator==(const SmbPath&) const = default;
};

// One component holding a colon, cut into its file name (unchecked, possibly empty) and its stream
// name: "f::$DATA" has no stream, "f:s" and "f:s:$DATA" (any case) have s, "f:a:b" has a:b. Refused:
// nothing after the colon, another stream type ("f:s:$ATTR"), a stream name beginning with "$" or
// ":" or ending with ":".
SmbResult<std::pair<std::string, std::optional<std::string>>> split_stream(std::string_view component);

}  // namespace pelk::smb
