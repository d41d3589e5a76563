#include "app/views/main-window/window_actions.h"

#include <QMimeData>

#include "app/views/main-window/dropped_files.h"
#include "app/views/main-window/model/context_menus.h"

namespace pelk::app::views {

MWPage pageFrom(const QVariant& page) {
  MWPage out;
  const QVariantMap fields = page.toMap();
  const QVariantMap drive = fields.value("drive").toMap();
  if (!drive.isEmpty()) {
    MWDrive d;
    d.id = drive.value("id").toString().toStdString();
    d.name = drive.value("name").toString().toStdString();
    d.mounted = drive.value("mounted").toBool();
    out.drive = std::move(d);
  }
  for (const QVariant& crumb : fields.value("trail").toList()) {
    const QVariantMap c = crumb.toMap();
    out.trail.push_back(MWCrumb{c.value("id").toULongLong(), c.value("name").toString().toStdString()});
  }
  return out;
}

void WindowActions::reveal(const QVariant& item) const {
  if (!act_.reveal) return;
  std::optional<MWItem> which;
  if (item.canConvert<MWItemValue>()) which = item.value<MWItemValue>().value();
  act_.reveal(which);
}

void WindowActions::copyDropped(const QList<QUrl>& urls) {
  QMimeData drop;
  drop.setUrls(urls);
  loadDroppedURLs(drop, this, [copyIn = act_.copyIn](std::vector<std::string> paths) {
    if (copyIn) copyIn(paths, std::nullopt);
  });
}

void WindowActions::chooseCopy() const {
  if (act_.chooseCopy) act_.chooseCopy();
}

QVariantList WindowActions::driveMenu(const QVariant& page, const QJSValue& share) const {
  std::function<void()> shares;
  if (share.isCallable()) {
    shares = [share] { share.call(); };
  }
  return MainWindowValues::toList(driveMenuEntries(pageFrom(page), act_, std::move(shares)));
}

}  // namespace pelk::app::views
