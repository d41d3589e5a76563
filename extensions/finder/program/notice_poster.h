// The extension's notices through the desktop's notification server. The text goes to the log
// first, so a notice the person never sees (no server, or the server refused it) can still be read
// there. A notice posted again under its identifier replaces the one shown.
//
// Thread-safety: the main thread, which owns the DesktopNotices.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop/notices.h"

namespace pelk::finder {

void postNotice(desktop::DesktopNotices& notices, const std::function<void(bool error, const std::string&)>& log,
                const std::string& identifier, const std::string& title, const std::string& body);

}  // namespace pelk::finder
