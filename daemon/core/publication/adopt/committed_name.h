// Names of committed objects below the drive prefix: "c/<device>/<kind>/<name>", the device id in
// the 36-character 8-4-4-4-12 form of lowercase hexadecimal digits, the kind letter (m for a
// manifest, p for a pack) and 64 lowercase hexadecimal digits.
//
// Thread-safety: a pure function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelk::adopt {

struct CommittedName {
  std::string device;
  std::string name;  // the 64 hexadecimal digits
  bool operator==(const CommittedName&) const = default;
};

// The device and the name when the text has exactly that form with that kind letter; nothing
// otherwise (uppercase digits included).
std::optional<CommittedName> committed_name(std::string_view text, char kind);

}  // namespace pelk::adopt
