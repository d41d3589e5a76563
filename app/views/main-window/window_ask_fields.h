#pragma once
// A WindowAsk as QML views hand it to their `show` closure: { place } with "settings" and its
// `section`, "team" and its `tab`, "person" and its `id`, "drive" with its `id` and `tab`,
// "account", or "newDrive"; sections and tabs by their names ("general", "people", ...).
//
// Thread-safety: pure functions.

#include <QVariantMap>

#include "app/views/settings/model/window_ask.h"

namespace pelk::app::views {

QVariantMap windowAskFields(const WindowAsk& ask);

}  // namespace pelk::app::views
