#pragma once
// ButtonLayout: which of the window's own buttons the desktop asks for, on which side and in which
// order, read from its button-layout setting ("appmenu:close", "close,minimize,maximize:",
// ":minimize,maximize,close"). The names before the colon go on the left, those after it on the
// right, each list in the order given. Only "close", "minimize" and "maximize" name buttons of
// ours; every other name (appmenu, menu, icon, spacer, a misspelling) is passed over, a button
// named twice keeps its first place, and blanks around names are ignored. A setting without a
// colon puts all its buttons on the left, as the desktop itself reads it; an empty one asks for no
// buttons at all.
//
// Thread-safety: plain values and a pure function.

#include <string>
#include <string_view>
#include <vector>

namespace pelk::app::views {

enum class WindowButton { close, minimise, maximise };

struct ButtonLayout {
  std::vector<WindowButton> left;
  std::vector<WindowButton> right;
  bool operator==(const ButtonLayout&) const = default;
};

// The desktop's own choice when the setting cannot be read: close alone on the right.
inline constexpr std::string_view kDesktopButtonLayout = "appmenu:close";

ButtonLayout parseButtonLayout(std::string_view setting);

// The button's name as the views use it: "close", "minimise" or "maximise".
std::string buttonName(WindowButton button);

}  // namespace pelk::app::views
