/*
 * Passes calls from QML on to the closures in act_, turning QML values into the application's
 * types on the way. Closures are tested before they are called, because calling an empty
 * std::function throws.
 */
#include "app/views/main-window/window_actions.h"

#include <QMimeData>

#include "app/views/values/dropped_files.h"
#include "app/views/main-window/model/context_menus.h"
#include "app/views/main-window/page_fields.h"

namespace pelk::app::views {

MWPage pageFrom(const QVariant& page) { return pageFromFields(page.toMap()); }

void WindowActions::reveal(const QVariant& item) const {
  if (!act_.reveal) return;
  std::optional<MWItem> which;
  // Undefined does not convert, so `which` stays empty and stands for the folder shown.
  if (item.canConvert<MWItemValue>()) which = item.value<MWItemValue>().value();
  act_.reveal(which);
}

void WindowActions::copyDropped(const QList<QUrl>& urls) {
  QMimeData drop;
  drop.setUrls(urls);
  // The closure is copied into the callback, which runs after this method has returned.
  loadDroppedURLs(drop, this, [copyIn = act_.copyIn](std::vector<std::string> paths) {
    if (copyIn) copyIn(paths, std::nullopt);
  });
}

void WindowActions::chooseCopy() const {
  if (act_.chooseCopy) act_.chooseCopy();
}

void WindowActions::chooseCopyFolder() const {
  if (act_.chooseCopyFolder) act_.chooseCopyFolder();
}

QVariantList WindowActions::driveMenu(const QVariant& page, const QJSValue& share) const {
  std::function<void()> shares;
  if (share.isCallable()) {
    // Captures the function by value, since a menu entry may run it long after this call. If
    // `share` is not callable, `shares` stays empty.
    shares = [share] { share.call(); };
  }
  return MainWindowValues::toList(driveMenuEntries(pageFrom(page), act_, std::move(shares)));
}

}  // namespace pelk::app::views
