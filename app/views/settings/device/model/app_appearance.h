// AppAppearance: the look the person chose for the whole application on this device, stored as its
// text under the defaults key "appearance": "system" (follow the desktop), "light" or "dark".
// A stored text that is none of the three, or none at all, reads as "system", so a damaged or
// future value never leaves the application in a look nobody picked.
//
// Thread-safety: values and pure functions, any thread; apply() on the GUI thread only (it sets
// the process's one Appearance).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views {

struct AppAppearance {
  enum Case { system, light, dark };
  Case value = system;
  bool operator==(const AppAppearance&) const = default;

  static constexpr const char* kKey = "appearance";

  // The three, in the order the page offers them.
  static std::span<const AppAppearance> all();
  // Exactly "system", "light" or "dark"; none for any other text.
  static std::optional<AppAppearance> fromText(std::string_view text);
  // What a stored text stands for: light and dark as themselves, anything else as system.
  static AppAppearance fromStored(const std::optional<std::string>& text);
  // The text under kKey in `defaults`, read as fromStored does.
  static AppAppearance stored(const desktop::Defaults& defaults);

  // "system", "light" or "dark".
  std::string text() const;
  // "Match the system", "Light" or "Dark".
  std::string label() const;
  // The whole application takes this look at once; system gives it back to the desktop's.
  void apply() const;
};

}  // namespace pelk::app::views
