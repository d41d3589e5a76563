// What a window manager does when a person closes a window with its title bar's button or Alt+F4:
// the window's client is sent a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, and only
// when the window lists that protocol (a window that does not is a client the manager would kill
// instead). The scenarios' X servers run no window manager, so a flow asks here as one would.
// Thread-safety: any thread; each call opens and closes a connection of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelk::desktop::testing {

// A mapped top-level window of the X server at $DISPLAY: its id and its title (_NET_WM_NAME,
// else WM_NAME; empty when it has none).
struct ShownWindow {
  uint32_t id = 0;
  std::string title;
};
std::vector<ShownWindow> shownWindows();

// Asks every mapped top-level window of the X server at $DISPLAY whose title (_NET_WM_NAME, else
// WM_NAME) begins with `title` to close. Answers an empty string once the server has carried the
// request out for at least one such window (its client has it, or will read it next), else the
// reason none was sent: none is sent to a window that is not mapped yet or does not list
// WM_DELETE_WINDOW yet, so a caller waits for the window by asking again until it answers empty.
std::string requestWindowClose(const std::string& title);

}  // namespace pelk::desktop::testing
