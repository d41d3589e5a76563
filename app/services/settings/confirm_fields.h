#pragma once
// A confirmation question as the fields the QML confirmation card and its host read: title, body,
// extra (a list, possibly empty), verb, cancel and destructive always; typeName, alternate, who,
// notified and undo only when the question has them.
//
// Thread-safety: a pure function.
#include <QVariantMap>

#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

QVariantMap confirmFields(const SettingsConfirm& confirm);

}  // namespace pelk::app::views
