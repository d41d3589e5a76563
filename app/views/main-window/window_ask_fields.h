#pragma once
// A WindowAsk as QML views hand it to their `show` closure: { place } with "settings" and its
// `section`, "team" and its `tab`, "person" and its `id`, "drive" with its `id` and `tab`,
// "account", or "newDrive"; sections and tabs by their names ("general", "people", ...).
//
// Thread-safety: pure functions.

#include <QVariantMap>

#include <optional>

#include "app/services/settings/model/window_ask.h"

namespace pelk::app::views {

QVariantMap windowAskFields(const WindowAsk& ask);
// The ask such fields name; none for a place it does not know. A section or tab it does not know
// reads as the first one.
std::optional<WindowAsk> windowAskFrom(const QVariantMap& fields);

}  // namespace pelk::app::views
