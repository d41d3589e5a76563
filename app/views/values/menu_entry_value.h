#pragma once
// A menu entry for QML (menuEntry, registered as a value type by the main window's module), and
// the list of them a view's menu is handed. The main window's menus and the tray's are made of
// them alike.
//
// Thread-safety: GUI thread (QML).

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

#include "app/views/values/menu_entry.h"

namespace pelk::app::views {

class MenuEntryValue {
  Q_GADGET
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(bool isDivider READ isDivider CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  Q_PROPERTY(bool enabled READ enabled CONSTANT)
  Q_PROPERTY(bool destructive READ destructive CONSTANT)
  Q_PROPERTY(QString shortcut READ shortcut CONSTANT)

 public:
  MenuEntryValue() = default;
  explicit MenuEntryValue(MenuEntry entry) : entry_(std::make_shared<const MenuEntry>(std::move(entry))) {}
  const MenuEntry* value() const { return entry_.get(); }

  QString id() const { return entry_ ? QString::fromStdString(entry_->id) : QString(); }
  bool isDivider() const { return entry_ && entry_->kind == MenuEntry::Kind::divider; }
  QString title() const { return entry_ ? QString::fromStdString(entry_->title) : QString(); }
  QString symbol() const { return entry_ && entry_->symbol ? QString::fromStdString(*entry_->symbol) : QString(); }
  bool enabled() const { return entry_ && entry_->enabled; }
  bool destructive() const { return entry_ && entry_->destructive; }
  QString shortcut() const { return entry_ && entry_->shortcut ? QString::fromStdString(*entry_->shortcut) : QString(); }
  // Runs the entry's action; a disabled entry or a divider does nothing.
  Q_INVOKABLE void run() const;

  bool operator==(const MenuEntryValue& other) const { return entry_ == other.entry_; }

 private:
  std::shared_ptr<const MenuEntry> entry_;
};

// The entries as menuEntry values, in their order.
QVariantList menuEntryList(const std::vector<MenuEntry>& entries);

}  // namespace pelk::app::views
