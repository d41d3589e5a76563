/*
 * Works out the trash row's texts from the wrapped record when QML reads them, as QString.
 */
#include "app/views/tray/tray_trash_value_qml.h"

#include "app/models/trash_texts.h"
#include "app/models/tray_row_texts.h"
#include "app/views/tray/model/tray_trash.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

QString TrayTrashValue::title() const { return QString::fromStdString(shownName(rowTitle(row_.path))); }

QString TrayTrashValue::detail(const QDateTime& now) const {
  // Passed as epoch milliseconds, so the time zone `now` carries makes no difference.
  return QString::fromStdString(trashRowDetail(row_, now.toMSecsSinceEpoch()));
}

QString TrayTrashValue::restoreHelp(bool busy) const { return QString::fromStdString(trashRestoreHelp(row_.path, busy)); }

}  // namespace pelk::app::views
