/*
 * Carries the main window's items, menus and key moves between C++ and QML. The getters turn an
 * item's fields and the shared text functions' results into Qt types, while MainWindowValues goes
 * the other way and builds items from a map of fields. For menus it hands closures to the entry
 * builders; choosing an entry runs its closure, which emits a signal with the verb's name for a
 * view to route.
 */
#include "app/views/main-window/mw_values_qml.h"

#include <QPointer>

#include <algorithm>
#include <limits>

#include "app/spine/daemon/free_up_space.h"
#include "app/views/main-window/model/context_menus.h"
#include "app/models/items/item_texts.h"
#include "app/models/items/mw_kind.h"
#include "app/views/main-window/model/poster_frame.h"
#include "app/views/values/move_keys_qml.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {

const std::vector<MWItem>& MWItemsValue::items() const {
  // A default-built value holds no list. The static empty one lets it read as length 0, and the
  // returned reference stays valid.
  static const std::vector<MWItem> kNone;
  return items_ ? *items_ : kNone;
}

MWItemValue MWItemsValue::at(int index) const {
  const std::vector<MWItem>& all = items();
  // The sign is tested before the cast, as -1 turned into size_t would be a huge index.
  return index >= 0 && static_cast<size_t>(index) < all.size() ? MWItemValue(all[static_cast<size_t>(index)])
                                                                : MWItemValue();
}

bool MWItemsValue::frames() const {
  const std::vector<MWItem>& all = items();
  return std::any_of(all.begin(), all.end(), [](const MWItem& item) { return isMedia(item); });
}

int MWItemsValue::indexOf(const QVariant& id) const {
  bool number = false;
  // Ids are compared as doubles because MWItemValue::id hands them to QML as doubles. The first
  // match wins.
  const double wanted = id.toDouble(&number);
  // Undefined, null and text that is not a number stop here, so none of them can pass for id 0.
  if (!id.isValid() || id.isNull() || !number) return -1;
  const std::vector<MWItem>& all = items();
  for (size_t i = 0; i < all.size(); ++i)
    if (static_cast<double>(all[i].id) == wanted) return static_cast<int>(i);
  return -1;
}

QString MWItemValue::shownName() const { return QString::fromStdString(views::shownName(item_.name)); }
QString MWItemValue::badge() const { return QString::fromUtf8(rawValue(item_.badge).data(), qsizetype(rawValue(item_.badge).size())); }
bool MWItemValue::isOnDevice() const { return views::isOnDevice(item_); }
QString MWItemValue::stateText() const { return QString::fromStdString(views::stateText(item_)); }
QString MWItemValue::kindName() const { return QString::fromStdString(views::kindName(item_)); }
QString MWItemValue::kind() const {
  // A string_view need not end in a null character, so its length is passed along with its data.
  const std::string_view raw = rawValue(kindOf(item_));
  return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}
QString MWItemValue::symbol() const {
  const std::string_view name = kindSymbol(kindOf(item_));
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
QVariant MWItemValue::modified() const {
  return item_.modified ? QVariant(QDateTime::fromMSecsSinceEpoch(*item_.modified)) : QVariant();
}
QString MWItemValue::sizeText() const { return QString::fromStdString(views::sizeText(item_)); }
bool MWItemValue::canKeepOffline() const { return views::canKeepOffline(item_); }
QString MWItemValue::openBy() const {
  if (!item_.openBy) return {};
  // With neither person nor device named this is empty, the same as for nobody; openElsewhere
  // tells the two apart.
  return QString::fromStdString(item_.openBy->person.empty() ? item_.openBy->device : item_.openBy->person);
}

MWItemValue MainWindowValues::item(const QVariantMap& f) const {
  MWItem i;
  i.id = f.value("id").toULongLong();
  i.name = f.value("name").toString().toStdString();
  i.isFolder = f.value("isFolder").toBool();
  i.size = f.value("size").toULongLong();
  // Taken as known unless the caller says otherwise, so a missing size with no sizeKnown is a
  // known size of 0.
  i.sizeKnown = f.value("sizeKnown", true).toBool();
  // The optional fields are set only when their key is present, so a missing date stays "none"
  // instead of becoming a time.
  if (f.contains("modified")) i.modified = f.value("modified").toDateTime().toMSecsSinceEpoch();
  // Text that names no badge leaves the item's default one in place.
  if (auto b = badgeFromRaw(f.value("badge").toString().toStdString())) i.badge = *b;
  if (f.contains("progress")) i.progress = f.value("progress").toDouble();
  // Follows isFolder when left out, true for a folder and false for a file, so isFolder has to be
  // read first.
  i.residencyUnknown = f.value("residencyUnknown", i.isFolder).toBool();
  if (f.contains("uploadingFrom")) i.uploadingFrom = f.value("uploadingFrom").toString().toStdString();
  // The openBy key decides; openOn alone is ignored. To name only a device, pass openBy as empty
  // text: with openOn "Studio", MWItemValue::openBy then reads "Studio".
  if (f.contains("openBy")) {
    OpenElsewhere by;
    by.fileID = i.id;
    by.person = f.value("openBy").toString().toStdString();
    by.device = f.value("openOn").toString().toStdString();
    i.openBy = by;
  }
  return MWItemValue(std::move(i));
}

QVariantList MainWindowValues::itemMenu(const MWItemValue& item, bool canReveal, bool shareSoon) {
  // A menu's closures can outlive this object; the QPointer then reads null and the choice does
  // nothing.
  QPointer<MainWindowValues> self(this);
  const auto raise = [self](const char* name) {
    // Only the pointer `name` is captured, so raise must be given string literals, which last as
    // long as the program.
    return [self, name](const MWItem& i) {
      if (self) emit self->verb(QString::fromLatin1(name), MWItemValue(i));
    };
  };
  MWItemVerbs verbs;
  verbs.open = raise("open");
  verbs.details = raise("details");
  if (canReveal) verbs.reveal = raise("reveal");
  verbs.keepOffline = raise("keepOffline");
  verbs.onlineOnly = raise("onlineOnly");
  verbs.share = raise("share");
  verbs.shareSoon = shareSoon;
  verbs.versions = raise("versions");
  return toList(itemMenuEntries(item.value(), verbs, confirmThrough(nullptr)));
}

QVariantList MainWindowValues::driveMenu(const QString& driveID, const QString& driveName, bool inFolder, bool shareSoon) {
  QPointer<MainWindowValues> self(this);
  const auto raise = [self](const char* name) {
    if (self) emit self->pageVerb(QString::fromLatin1(name));
  };
  MWPage page;
  if (!driveID.isEmpty()) page.drive = MWDrive{driveID.toStdString(), driveName.toStdString()};
  // One crumb makes the trail non-empty, which is how the page says it is inside a folder.
  if (inFolder) page.trail = {MWCrumb{1, "folder"}};
  MWActions act;
  // The item and the WindowAsk passed to these closures are dropped, as pageVerb carries a name
  // only.
  act.reveal = [raise](const std::optional<MWItem>&) { raise("reveal"); };
  act.show = [raise](const WindowAsk&) { raise("settings"); };
  act.shareSoon = shareSoon;
  return toList(driveMenuEntries(page, act, [raise] { raise("share"); }));
}

QVariantList MainWindowValues::tidy(const QVariantList& entries) const {
  std::vector<MenuEntry> plain;
  for (const QVariant& v : entries) {
    if (const MenuEntry* e = v.value<MenuEntryValue>().value()) plain.push_back(*e);
  }
  return toList(views::tidy(std::move(plain)));
}

QString MainWindowValues::modifiedText(const QDateTime& date, const QDateTime& now) const {
  return QString::fromStdString(views::modifiedText(date.toMSecsSinceEpoch(), now.toMSecsSinceEpoch()));
}

QString MainWindowValues::durationText(double seconds) const { return QString::fromStdString(views::durationText(seconds)); }

bool MainWindowValues::posterLetterboxes(double width, double height) const {
  return views::posterLetterboxes(width, height);
}

int MainWindowValues::listMove(int count, int current, int key) const {
  const std::optional<MoveKey> move = moveKeyOf(key);
  if (!move) return -1;
  // QML's -1 for no current row becomes nullopt, while 0 is a real row. The result -1 covers both
  // a key that is no move and a move that leads nowhere, so a caller must not take it as a row.
  return views::listMove(count, current < 0 ? std::nullopt : std::optional<int>(current), *move).value_or(-1);
}

int MainWindowValues::gridMove(int count, int columns, int current, int key) const {
  const std::optional<MoveKey> move = moveKeyOf(key);
  if (!move) return -1;
  // Maps -1 to and from "none" in the same way as listMove.
  return views::gridMove(count, columns, current < 0 ? std::nullopt : std::optional<int>(current), *move).value_or(-1);
}

}  // namespace pelk::app::views
