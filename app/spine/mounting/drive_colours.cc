#include "app/spine/mounting/drive_colours.h"

#include <QHash>
#include <QQmlEngine>
#include <mutex>

#include "app/design/labels/drive_colour.h"
#include "platform/desktop/icons/drive_icon.h"

namespace pelk::mounting {

namespace {

constexpr int kPoints = 64;

std::mutex g_lock;
QHash<QString, QImage>& cache() {
  static QHash<QString, QImage> images;
  return images;
}

}  // namespace

std::string storedDriveColourName(const desktop::Defaults& defaults, std::string_view drive_id) {
  return defaults.textValue("driveColour." + std::string(drive_id)).value_or("pitch");
}

std::optional<QString> driveColourArtName(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  const design::ColourToken* token = design::driveColour(std::string_view(utf8.constData(), size_t(utf8.size())));
  if (!token) return std::nullopt;
  // Drops the five letters of "drive" and folds the case, as the drawing tool does when it names
  // its files: "driveBurntCopper" becomes "burntcopper".
  return QString::fromUtf8(token->name.data() + 5, qsizetype(token->name.size() - 5)).toLower();
}

QString driveColourShownName(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  const design::ColourToken* token = design::driveColour(std::string_view(utf8.constData(), size_t(utf8.size())));
  if (!token) return QString(name).replace(QLatin1Char('-'), QLatin1Char(' '));
  // The token spells the colour's words in camel case after "drive": "driveBurntCopper".
  QString shown;
  for (char c : token->name.substr(5)) {
    if (c >= 'A' && c <= 'Z' && !shown.isEmpty()) shown += QLatin1Char(' ');
    shown += QChar::fromLatin1(c).toLower();
  }
  return shown;
}

QImage driveColourPNG(const QString& name) {
  auto art = driveColourArtName(name);
  if (!art) return {};
  return QImage(QStringLiteral(":/DriveColors/") + *art + QStringLiteral(".png"));
}

std::optional<QImage> driveColourImage(const QString& name) {
  // Held through the load as well, so two threads asking for the same new name load it once.
  std::lock_guard hold(g_lock);
  auto found = cache().constFind(name);
  if (found != cache().constEnd()) return *found;
  QImage loaded = driveColourPNG(name);
  if (loaded.isNull()) return std::nullopt;
  // The key is the name as given, so two spellings of one colour make two entries.
  cache().insert(name, loaded);
  return loaded;
}

std::optional<std::string> makeDriveIcon(const desktop::AppPlaces& places, const std::string& colour,
                                         const std::string& drive_id) {
  auto art = driveColourArtName(QString::fromStdString(colour));
  if (!art) return "no art for " + colour;
  desktop::DriveIconPlaces where;
  // The icons folder is set only once the group is claimed.
  if (places.shared().claim_group().ok()) where.icons = places.icons();
  return desktop::makeDriveIcon(art->toStdString(), drive_id, where);
}

QImage DriveColourImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
  auto art = driveColourImage(id);
  if (!art) return {};
  // Each side falls back on its own: a request for 128 x 0 is drawn 128 x 64.
  const QSize want(requestedSize.width() > 0 ? requestedSize.width() : kPoints,
                   requestedSize.height() > 0 ? requestedSize.height() : kPoints);
  if (size) *size = want;
  return art->scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DriveColours::installOn(QQmlEngine* engine) {
  // The engine owns its providers, so this check lets installOn be called repeatedly without
  // making another.
  if (!engine->imageProvider(QStringLiteral("drivecolour"))) {
    engine->addImageProvider(QStringLiteral("drivecolour"), new DriveColourImageProvider);
  }
}

DriveColours* DriveColours::create(QQmlEngine* engine, QJSEngine*) {
  installOn(engine);
  return new DriveColours;
}

QUrl DriveColours::source(const QString& name) {
  if (QQmlEngine* engine = qmlEngine(this)) installOn(engine);
  if (!driveColourArtName(name)) return {};
  return QUrl(QStringLiteral("image://drivecolour/") + QString::fromUtf8(QUrl::toPercentEncoding(name)));
}

}  // namespace pelk::mounting
