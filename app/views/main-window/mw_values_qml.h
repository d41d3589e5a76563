#pragma once
// The main window's values for QML: an item (mwItem) and a menu entry (menuEntry) as value types,
// and MainWindowValues, the singleton that makes items, builds the item and drive menus, tidies
// them and writes an item's texts. An entry chosen in a menu built here runs its verb by raising
// `verb(name, item)` (open, details, versions, reveal, keepOffline, onlineOnly, share) or
// `pageVerb(name)` (reveal, share, settings), so a view routes it to the window's actions.
//
// Thread-safety: GUI thread (QML).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "app/models/items/mw_item.h"
#include "app/views/main-window/mw_trash_qml.h"
#include "app/views/values/menu_entry.h"
#include "app/views/values/menu_entry_value.h"

namespace pelk::app::views {

class MWItemValue {
  Q_GADGET
  QML_VALUE_TYPE(mwItem)
  Q_PROPERTY(double id READ id CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  // The name as the views draw it (shownName): what would reorder or break the line as an escape.
  Q_PROPERTY(QString shownName READ shownName CONSTANT)
  Q_PROPERTY(bool isFolder READ isFolder CONSTANT)
  Q_PROPERTY(double size READ size CONSTANT)
  Q_PROPERTY(QString badge READ badge CONSTANT)
  Q_PROPERTY(QVariant progress READ progress CONSTANT)
  Q_PROPERTY(bool residencyUnknown READ residencyUnknown CONSTANT)
  Q_PROPERTY(bool isOnDevice READ isOnDevice CONSTANT)
  Q_PROPERTY(QString stateText READ stateText CONSTANT)
  Q_PROPERTY(QString kindName READ kindName CONSTANT)
  // The kind's raw name ("video", "still", ...) and its symbol.
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  // A date, or undefined when the listing gave none.
  Q_PROPERTY(QVariant modified READ modified CONSTANT)
  // Who has the file open on another device (the person, else the device); empty when nobody.
  Q_PROPERTY(QString openBy READ openBy CONSTANT)
  // Someone has it open on another device (even one the daemon names neither person nor device for).
  Q_PROPERTY(bool openElsewhere READ openElsewhere CONSTANT)
  // The size in decimal units ("1.5 MB"); a size past the largest signed 64-bit count reads as it.
  Q_PROPERTY(QString sizeText READ sizeText CONSTANT)
  // "Keep offline" is offered for it.
  Q_PROPERTY(bool canKeepOffline READ canKeepOffline CONSTANT)

 public:
  MWItemValue() = default;
  explicit MWItemValue(MWItem item) : item_(std::move(item)) {}
  const MWItem& value() const { return item_; }

  double id() const { return static_cast<double>(item_.id); }
  QString name() const { return QString::fromStdString(item_.name); }
  QString shownName() const;
  bool isFolder() const { return item_.isFolder; }
  double size() const { return static_cast<double>(item_.size); }
  QString badge() const;
  QVariant progress() const { return item_.progress ? QVariant(*item_.progress) : QVariant(); }
  bool residencyUnknown() const { return item_.residencyUnknown; }
  bool isOnDevice() const;
  QString stateText() const;
  QString kindName() const;
  QString kind() const;
  QString symbol() const;
  QVariant modified() const;
  QString openBy() const;
  bool openElsewhere() const { return item_.openBy.has_value(); }
  QString sizeText() const;
  bool canKeepOffline() const;

  bool operator==(const MWItemValue& other) const { return item_ == other.item_; }

 private:
  MWItem item_;
};

// A page's items as one value: the shell's page is read whole by every binding on it, and a list
// of mwItems there would make a JS value per item at each read (70,000 of them for a big folder,
// each read a GUI-thread stall) and turn each back into an item when the page returns to C++. This
// one is shared, not copied, both ways. `length` and `at(i)` read it from QML; `frames` and
// `indexOf` answer the questions a view would otherwise walk every item for in JS.
class MWItemsValue {
  Q_GADGET
  QML_VALUE_TYPE(mwItems)
  Q_PROPERTY(int length READ length CONSTANT)
  Q_PROPERTY(bool frames READ frames CONSTANT)

 public:
  MWItemsValue() = default;
  explicit MWItemsValue(std::shared_ptr<const std::vector<MWItem>> items) : items_(std::move(items)) {}
  const std::vector<MWItem>& items() const;
  int length() const { return static_cast<int>(items().size()); }
  // The item at `index`; an empty item outside the list.
  Q_INVOKABLE pelk::app::views::MWItemValue at(int index) const;
  // Whether a clip or a still is among them.
  bool frames() const;
  // The position of the item with this id; -1 for none, and for anything that is not an id.
  Q_INVOKABLE int indexOf(const QVariant& id) const;

  bool operator==(const MWItemsValue& other) const { return items_ == other.items_ || items() == other.items(); }

 private:
  std::shared_ptr<const std::vector<MWItem>> items_;
};

// The menu entries of the values library, registered here so that the module's QML knows them as
// menuEntry values.
struct MenuEntryValueForeign {
  Q_GADGET
  QML_FOREIGN(pelk::app::views::MenuEntryValue)
  QML_VALUE_TYPE(menuEntry)
};

class MainWindowValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit MainWindowValues(QObject* parent = nullptr) : QObject(parent) {}

  // From { id, name, isFolder, size, modified (Date), badge ("pinned", "cached", ...), progress,
  // residencyUnknown, uploadingFrom, openBy and openOn (the person and device that have it open
  // elsewhere) }; fields left out take an item's defaults.
  Q_INVOKABLE pelk::app::views::MWItemValue item(const QVariantMap& fields) const;
  // A trash page's state from { rows: [{ fileID, size, deletedAt (Unix ms), expires (Unix s),
  // flags, actor, path }], note, window, summary, restoring: [fileID], landed, refused, more }.
  Q_INVOKABLE pelk::app::views::MWTrashValue trash(const QVariantMap& fields) const { return mwTrashFrom(fields); }
  // The item menu with every verb present (reveal only when canReveal).
  Q_INVOKABLE QVariantList itemMenu(const pelk::app::views::MWItemValue& item, bool canReveal, bool shareSoon);
  // The page header's menu of a drive (none: empty), at its root or inside a folder.
  Q_INVOKABLE QVariantList driveMenu(const QString& driveID, const QString& driveName, bool inFolder, bool shareSoon);
  // The entries without dividers that lead, double or trail.
  Q_INVOKABLE QVariantList tidy(const QVariantList& entries) const;
  Q_INVOKABLE QString modifiedText(const QDateTime& date, const QDateTime& now) const;
  Q_INVOKABLE QString durationText(double seconds) const;
  // A poster with letterbox on letterboxes a picture of this size.
  Q_INVOKABLE bool posterLetterboxes(double width, double height) const;
  // The row an arrow key (a Qt key code) takes the keyboard to in a list of `count` rows from row
  // `current` (-1 for none); -1 when the key moves nothing.
  Q_INVOKABLE int listMove(int count, int current, int key) const;
  // The same in a grid of `columns` filled row by row.
  Q_INVOKABLE int gridMove(int count, int columns, int current, int key) const;

  static QVariantList toList(const std::vector<MenuEntry>& entries) { return menuEntryList(entries); }

 signals:
  void verb(const QString& name, const pelk::app::views::MWItemValue& item);
  void pageVerb(const QString& name);
};

}  // namespace pelk::app::views
