// The kind of failure an operation of the daemon ended in, so one log line and one reply say what
// went wrong in words an operator can sort by. The byte value is the case's position and stays
// fixed: replies carry it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelk::ops {

class FailureClass {
 public:
  enum Case : uint8_t {
    Auth = 0,
    Disk = 1,
    Quota = 2,
    ObjectStore = 3,
    Metadata = 4,
    AppCompat = 5,
    Transport = 6,
    Unclassified = 7,
  };

  constexpr FailureClass(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor): a case is its class

  constexpr Case which() const { return case_; }
  constexpr uint8_t byte() const { return case_; }
  // "auth", "disk", "quota", "object-store", "metadata", "app-compat", "transport", "unclassified".
  std::string_view display() const;
  // The case's name: "Auth", "ObjectStore", ...
  std::string_view debug() const;

  constexpr bool operator==(const FailureClass&) const = default;

 private:
  Case case_;
};

}  // namespace pelk::ops
