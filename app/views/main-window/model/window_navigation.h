// WindowNavigation: what the main window shows and what is open over it, as the root view keeps
// it and the shell reads and writes it through a NavigationBinding: the route, the overlay,
// whether the person wants the inspector, the selected item and whether the player fills the
// window.
//
// Thread-safety: plain values; a binding's closures are called on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/views/main-window/model/mw_route.h"

namespace pelk::app::views {

struct WindowNavigation {
  MWRoute route;
  std::optional<MWOverlay> overlay;
  bool inspector = false;
  std::optional<uint64_t> selection;
  bool cinema = false;
  bool operator==(const WindowNavigation&) const = default;
};

// Reads the navigation as it is now and writes a changed one back; each write is seen by the
// next read, so a rule that writes and then calls an action leaves the action a current window.
struct NavigationBinding {
  std::function<WindowNavigation()> get;
  std::function<void(const WindowNavigation&)> set;

  template <typename Change>
  void change(Change&& change) const {
    WindowNavigation nav = get();
    change(nav);
    set(nav);
  }
};

}  // namespace pelk::app::views
