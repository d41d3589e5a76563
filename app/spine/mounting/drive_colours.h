// Drive colours: the colour a drive is shown in (its name saved under "driveColour." + drive id,
// "pitch" without one), the colour's artwork in the resources (":/DriveColors/<name>.png", drawn at
// build time from the palette), and one loaded image per colour for the life of the process.
// QML reaches the images through the "drivecolour" image provider: DriveColours.source(name) is
// "image://drivecolour/<name>" (empty for a name outside the palette), drawn at the size asked
// (64 x 64 without one).
//
// Thread-safety: storedDriveColourName and driveColourPNG on any thread; the image cache and the
// provider's answers are used from the GUI thread and the scene graph's loader, under one lock.
#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/app_places.h"
#include "platform/desktop/defaults.h"

class QQmlEngine;
class QJSEngine;

namespace pelk::mounting {

std::string storedDriveColourName(const desktop::Defaults& defaults, std::string_view drive_id);

// The art's name for a colour name (case and hyphens folded: "Burnt-Copper" is "burntcopper").
std::optional<QString> driveColourArtName(const QString& name);
// The colour's name as a person reads and hears it: the palette's words apart, in lower case
// ("babyblue" and "Baby-Blue" are "baby blue"); a name outside the palette with its hyphens as
// spaces.
QString driveColourShownName(const QString& name);
// The colour's artwork as loaded from the resources; a null image when there is none.
QImage driveColourPNG(const QString& name);
// The loaded artwork, loaded once per colour and kept; none (and nothing kept) when it cannot be.
std::optional<QImage> driveColourImage(const QString& name);

// A drive's volume icon from its colour's artwork, in the group container's "icons/" folder, where
// the SMB server serves it as the share's ".VolumeIcon.icns". None on success, else the sentence
// ("no art for " + colour, "no app group container", ...). Blocking: run it off the GUI thread.
std::optional<std::string> makeDriveIcon(const desktop::AppPlaces& places, const std::string& colour,
                                         const std::string& drive_id);

class DriveColourImageProvider : public QQuickImageProvider {
 public:
  DriveColourImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// The QML face: DriveColours.source(name). Its first use on an engine installs the provider there.
class DriveColours : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DriveColours(QObject* parent = nullptr) : QObject(parent) {}
  static DriveColours* create(QQmlEngine* engine, QJSEngine*);
  static void installOn(QQmlEngine* engine);

  // Installs the provider on this singleton's engine too, whichever way the engine made it.
  Q_INVOKABLE QUrl source(const QString& name);
  Q_INVOKABLE QString shownName(const QString& name) const { return driveColourShownName(name); }
};

}  // namespace pelk::mounting
