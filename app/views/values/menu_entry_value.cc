/*
 * Hands entries to QML as shared immutable copies, and checks kind and state again on running,
 * since QML can call run on any of them.
 */
#include "app/views/values/menu_entry_value.h"

#include <QVariant>

namespace pelk::app::views {

void MenuEntryValue::run() const {
  if (entry_ && entry_->kind == MenuEntry::Kind::verb && entry_->enabled && entry_->run) entry_->run();
}

QVariantList menuEntryList(const std::vector<MenuEntry>& entries) {
  QVariantList out;
  for (const MenuEntry& e : entries) out.push_back(QVariant::fromValue(MenuEntryValue(e)));
  return out;
}

}  // namespace pelk::app::views
