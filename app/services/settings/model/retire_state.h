// RetireState: how far retiring a drive has got, as its Danger zone draws it. Equal by case and
// payload.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pelk::app::views {

struct RetireState {
  // The person chose to wait for uploads still running on other devices.
  struct Waiting {
    int64_t files = 0;
    bool operator==(const Waiting&) const = default;
  };
  struct Retired {
    std::chrono::system_clock::time_point until;  // after this the drive is deleted for good
    std::optional<std::string> by;                // none when this person just did it
    bool operator==(const Retired&) const = default;
  };
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Retiring {
    bool operator==(const Retiring&) const = default;
  };
  // A request ended without telling whether it finished.
  struct Unsure {
    bool operator==(const Unsure&) const = default;
  };
  struct NoLongerAllowed {
    bool operator==(const NoLongerAllowed&) const = default;
  };

  std::variant<Waiting, Retired, Failed, Idle, Retiring, Unsure, NoLongerAllowed> value = Idle{};
  bool operator==(const RetireState&) const = default;
};

}  // namespace pelk::app::views
