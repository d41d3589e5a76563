// UpdatesState: where this copy of the application stands with updates, as the Updates page draws
// it. Equal by case and payload.
//
// Thread-safety: a plain value.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace pelk::app::views {

struct UpdatesState {
  struct UpToDate {
    std::string version;
    std::optional<std::chrono::system_clock::time_point> checked;
    bool operator==(const UpToDate&) const = default;
  };
  struct Ready {
    std::string version;
    bool operator==(const Ready&) const = default;
  };
  // A newer version is found, but a save on a drive is still landing.
  struct WaitingForSave {
    std::string version;
    bool operator==(const WaitingForSave&) const = default;
  };
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  // The updater's current status line; `checkable` is false where no check can reach a feed.
  struct Says {
    std::string line;
    bool checkable = true;
    bool operator==(const Says&) const = default;
  };
  struct Checking {
    bool operator==(const Checking&) const = default;
  };

  std::variant<UpToDate, Ready, WaitingForSave, Failed, Says, Checking> value = UpToDate{};
  bool operator==(const UpdatesState&) const = default;
};

}  // namespace pelk::app::views
