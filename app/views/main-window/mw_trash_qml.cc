/*
 * Turns a drive's trash state into values QML can read. mwTrashFrom fills an MWTrash from a map of
 * fields, MWTrashValue wraps it, and its rows pair each deleted item with whether its id is among
 * those being restored. Answers that depend on the time take `now` from the caller; the time left
 * and whether a row is leaving both come from the same subtraction, so they agree for the same
 * moment.
 */
#include "app/views/main-window/mw_trash_qml.h"

#include "app/views/main-window/drive_trash_texts.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/models/trash_texts.h"
#include "app/models/tray_row_texts.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString TrashRowValue::name() const { return text(rowTitle(row_.path)); }
QString TrashRowValue::shownName() const { return text(views::shownName(rowTitle(row_.path))); }

QString TrashRowValue::keyHelp() const { return text(trashRestoreKeyHelp(row_.path, restoring_)); }

QString TrashRowValue::detail(const QDateTime& now) const {
  return text(trashDeletedLine(row_, now.toMSecsSinceEpoch()));
}

double TrashRowValue::secondsLeft(const QDateTime& now) const {
  // `expires` is in seconds and `now` in milliseconds. Both become doubles before the subtraction,
  // so a passed expiry gives a negative number instead of wrapping: expires 1000 at 1,000,500 ms
  // gives -0.5.
  return static_cast<double>(row_.expires) - static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0;
}

QString TrashRowValue::timeLeft(const QDateTime& now) const { return text(trashTimeLeftText(secondsLeft(now))); }

bool TrashRowValue::leaving(const QDateTime& now) const { return trashLeaving(secondsLeft(now)); }

QVariantList TrashRowValue::menu(const QJSValue& restore) const {
  return MainWindowValues::toList({MenuEntry::verb("restore", "Restore", "arrow.uturn.backward", !restoring_,
                                                   [restore]() mutable {
                                                     // The closure keeps its own copy of `restore`; if
                                                     // that is not a function, choosing the entry does
                                                     // nothing.
                                                     if (restore.isCallable()) restore.call();
                                                   })});
}

QVariantList MWTrashValue::rows() const {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(trash_.rows.size()));
  for (const Retained& row : trash_.rows) {
    // The restoring flag is fixed when the list is built; a row already handed out does not follow
    // later changes.
    out.push_back(QVariant::fromValue(TrashRowValue(row, trash_.restoring.contains(row.fileID))));
  }
  return out;
}

QStringList MWTrashValue::refused() const {
  QStringList out;
  for (const std::string& s : trash_.refused) out.push_back(text(s));
  return out;
}

QString MWTrashValue::keptFor() const { return text(keptForDaysText(trash_.window)); }

QString MWTrashValue::count() const { return text(trashCountText(trash_.rows.size(), trash_.more)); }

QString MWTrashValue::headerLine(const QString& driveName) const {
  return text(trashHeaderLine(trash_.summary, driveName.toStdString()));
}

QString MWTrashValue::emptyTitle(const QString& driveName) const { return text(trashEmptyTitle(driveName.toStdString())); }

// A field that is left out reads as zero, false or empty text, and no error is raised. For
// example, one row with only fileID 7, and restoring [7], gives a row of size 0 with an empty path
// that shows as restoring.
MWTrashValue mwTrashFrom(const QVariantMap& f) {
  MWTrash trash;
  for (const QVariant& r : f.value("rows").toList()) {
    const QVariantMap row = r.toMap();
    Retained item;
    // Takes a number or decimal text, such as the text TrashRowValue::fileID gives.
    item.fileID = row.value("fileID").toULongLong();
    item.size = row.value("size").toULongLong();
    item.deletedAt = row.value("deletedAt").toULongLong();
    item.expires = row.value("expires").toULongLong();
    // Keeps the low eight bits: 257 becomes 1, which isFolder reads as a folder.
    item.flags = static_cast<uint8_t>(row.value("flags").toUInt());
    item.actor = row.value("actor").toString().toStdString();
    item.path = row.value("path").toString().toStdString();
    trash.rows.push_back(std::move(item));
  }
  trash.note = f.value("note").toString().toStdString();
  trash.window = f.value("window").toULongLong();
  trash.summary = f.value("summary").toString().toStdString();
  // Converted the same way as the rows' fileID, so that rows() finds them by equality.
  for (const QVariant& id : f.value("restoring").toList()) trash.restoring.insert(id.toULongLong());
  trash.landed = f.value("landed").toString().toStdString();
  for (const QVariant& s : f.value("refused").toList()) trash.refused.push_back(s.toString().toStdString());
  trash.more = f.value("more").toBool();
  return MWTrashValue(std::move(trash));
}

}  // namespace pelk::app::views
