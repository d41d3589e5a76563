/*
 * Serves the diskicon pictures and tells QML which of them can be drawn. DiskIcons puts the
 * provider on the engine before it hands out an address, and answers an empty one when no picture
 * would come of it. The provider later gets the part after "diskicon/" as its id and looks the
 * icon up the same way, so both sides must keep sharing themeName and filesIconOf.
 */
#include "app/views/settings/drive/disk_icons.h"

#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>
#include <optional>
#include <string>

#include "platform/desktop/desktop_entries.h"
#include "platform/files.h"

namespace pelk::app::views {

namespace {

// Any kind but "internal" gets the removable picture, so an unknown id is drawn too.
QString themeName(QStringView kind) {
  return kind == QLatin1String("internal") ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-removable-media");
}

// The Icon of the entry that opens folders by default (a theme name or a file's path), read once
// per process; none when no entry names one.
std::optional<QString> readFileManagersIcon() {
  const desktop::EntryPlaces places = desktop::EntryPlaces::fromEnvironment();
  const std::optional<std::string> id = desktop::defaultEntryFor(places, "inode/directory");
  if (!id) return std::nullopt;
  const std::optional<std::string> file = desktop::entryFile(places, *id);
  if (!file) return std::nullopt;
  const auto text = platform::read_file(*file);
  if (!text.ok()) return std::nullopt;
  const std::optional<std::string> named = desktop::entryValue(*text, "Icon");
  if (!named || named->empty()) return std::nullopt;
  return QString::fromStdString(*named);
}

// The file manager's icon, else the theme's system-file-manager; null when neither is there.
QIcon filesIconOf() {
  static const std::optional<QString> named = readFileManagersIcon();
  if (named) {
    if (named->startsWith(QLatin1Char('/'))) {
      // A path whose file is gone falls through to the theme's icon below.
      if (QFileInfo::exists(*named)) return QIcon(*named);
    } else if (QIcon::hasThemeIcon(*named)) {
      return QIcon::fromTheme(*named);
    }
  }
  if (QIcon::hasThemeIcon(QStringLiteral("system-file-manager"))) return QIcon::fromTheme(QStringLiteral("system-file-manager"));
  return {};
}

}  // namespace

QImage DiskIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  // Each side falls back by itself: a request of 0 x 32 becomes 64 x 32, and an unset QSize, -1 x
  // -1, becomes 64 x 64.
  const QSize want(requestedSize.width() > 0 ? requestedSize.width() : 64,
                   requestedSize.height() > 0 ? requestedSize.height() : 64);
  const QIcon icon = id == QLatin1String("files") ? filesIconOf() : QIcon::fromTheme(themeName(id));
  if (icon.isNull()) return {};
  const QImage image = icon.pixmap(want).toImage();
  // The size drawn can differ from `want`, so the image's own is reported.
  if (size) *size = image.size();
  return image;
}

void DiskIcons::installOn(QQmlEngine* engine) {
  // The engine owns the provider once added. The check lets every entry point call this without
  // replacing one already there.
  if (!engine->imageProvider(QStringLiteral("diskicon")))
    engine->addImageProvider(QStringLiteral("diskicon"), new DiskIconProvider);
}

DiskIcons* DiskIcons::create(QQmlEngine* engine, QJSEngine*) {
  installOn(engine);
  return new DiskIcons;
}

QString DiskIcons::source(const DiskChoiceValue& disk) {
  if (QQmlEngine* engine = qmlEngine(this)) installOn(engine);
  const QString icon = disk.icon();
  if (icon.isEmpty() || !QIcon::hasThemeIcon(themeName(QStringView(icon).mid(icon.lastIndexOf(QLatin1Char('/')) + 1))))
    return {};
  return icon;
}

QString DiskIcons::filesIcon() {
  if (QQmlEngine* engine = qmlEngine(this)) installOn(engine);
  return filesIconOf().isNull() ? QString() : QStringLiteral("image://diskicon/files");
}

}  // namespace pelk::app::views
