// A drive's display name on this Mac: the one-line file `label` in the drive root, written without
// a line end; white space around it (as Unicode defines it) is ignored on reading.
//
// Thread-safety: safe from any thread; two writers race only to the last whole replacement.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace pelk::drive {

inline constexpr size_t kNameMaxBytes = 20;
inline constexpr const char* kLabelFile = "label";

// 1 to 20 bytes of UTF-8, not beginning with a dot, with no "/", ":" or zero byte.
bool name_ok(std::string_view name);

struct Label {
  std::string name;                    // the name to use
  std::optional<std::string> warning;  // one line for the daemon's log when the file was unusable
};

// The drive's name from its label, or `current` when there is none (no warning) or it cannot be
// read or used (with a warning). Reading never fails.
Label label(const std::string& drive_root, std::string_view current);

// Replaces the label whole and durably (a power cut leaves the old name or the new one), or answers
// a text for the requester; the old label stays on failure.
Result<void, std::string> set_label(const std::string& drive_root, std::string_view name);

}  // namespace pelk::drive
