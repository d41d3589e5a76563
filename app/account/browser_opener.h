// Opening the sign-in page in the person's default browser: the desktop's opener ("xdg-open",
// found on PATH) is run through the process runner with the URL as its one argument, never
// through a shell, so nothing in the URL is ever read as a command. The call waits for the opener
// to exit (it hands the URL to the browser and returns).
// Thread-safety: any thread; blocks its caller while the opener runs, so the GUI thread calls it
// from a worker.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/account/sign_in_error.h"
#include "platform/result.h"

namespace pelk::app::account {

// The opener program tests give in place of the desktop's.
struct BrowserOpener {
  std::string program = "xdg-open";  // a path, or a name looked up on PATH
};

// The program's path: itself when it holds a "/", else the first executable of that name in the
// folders of PATH; nothing when there is none.
std::optional<std::string> openerPath(std::string_view program);

// True when the opener started and exited 0; false ("the browser would not open") otherwise.
bool openInBrowser(const std::string& url, const BrowserOpener& opener = {});

// The sign-in page opened, or SignInError.unavailable carrying "the browser would not open".
Result<void, SignInError> openSignInPage(const std::string& url, const BrowserOpener& opener = {});

}  // namespace pelk::app::account
