// Which program opens a place of the desktop's settings, by the desktops XDG_CURRENT_DESKTOP names
// (in its order, the first with its program installed): notifications and startup applications
// each desktop's own settings program; storage the disk-usage analyser on the home folder, else
// the home folder in the file manager, as a click on the disk-room notice does (desktops have no
// storage settings of their own). None when nothing installed serves: the page then says so with
// `noDesktopSettingsSentence`. The files extension's place is not a program's and gets none here.
//
// Thread-safety: plain functions; `installed` is called on the calling thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/settings/settings_soon.h"

namespace pelk::app::views {

std::optional<std::vector<std::string>> desktopSettingsCommand(
    SystemSettingsPlace place, std::string_view desktops, const std::function<bool(const std::string&)>& installed,
    const std::string& home);

std::string noDesktopSettingsSentence(SystemSettingsPlace place);

}  // namespace pelk::app::views
