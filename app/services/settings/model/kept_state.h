// KeptState: the folders of a drive kept offline on this device, as the drive's settings list them,
// or why the list is not there. Equal by case, then payload.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pelk::app::views {

struct KeptFolder {
  std::string id;  // rows are keyed by it
  std::string name;
  uint64_t bytes = 0;
  int64_t uploading = 0;
  std::optional<std::string> waitingForSpace;  // the sentence while the folder waits for room
  bool operator==(const KeptFolder&) const = default;
};

struct KeptState {
  struct Loaded {
    std::vector<KeptFolder> folders;
    bool operator==(const Loaded&) const = default;
  };
  struct Unavailable {
    std::string sentence;
    bool operator==(const Unavailable&) const = default;
  };
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };

  std::variant<Loaded, Unavailable, Failed, Loading> value = Loading{};
  bool operator==(const KeptState&) const = default;
};

}  // namespace pelk::app::views
