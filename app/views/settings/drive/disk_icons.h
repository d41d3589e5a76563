#pragma once
// The pictures of disks from the desktop's icon theme: "image://diskicon/internal" is the theme's
// drive-harddisk, "image://diskicon/external" its drive-removable-media, drawn at the size asked
// (64 x 64 without one); with a theme that has no such icon the views are given no picture and draw
// their drive symbol. "image://diskicon/files" is the file manager's picture for the "In Files"
// card: the icon of the entry that opens folders by default, else the theme's
// system-file-manager. DiskIcons.source(disk) and DiskIcons.filesIcon(), the QML face, put the
// provider on the engine the first time and answer the picture, or "" for the view's symbol.
//
// Thread-safety: GUI thread: the disk icon loads its picture synchronously, so the provider, and
// QIcon's theme lookup, answer there.
#include <QObject>
#include <QQuickImageProvider>
#include <QtQml/qqmlregistration.h>

#include "app/views/settings/drive/disk_choice_value.h"

class QQmlEngine;
class QJSEngine;

namespace pelk::app::views {

class DiskIconProvider : public QQuickImageProvider {
 public:
  DiskIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class DiskIcons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DiskIcons(QObject* parent = nullptr) : QObject(parent) {}
  static DiskIcons* create(QQmlEngine* engine, QJSEngine*);
  static void installOn(QQmlEngine* engine);
  // The disk's `icon`, once the provider is on this engine; "" when the theme has no such icon, so
  // the view draws its symbol without asking.
  Q_INVOKABLE QString source(const pelk::app::views::DiskChoiceValue& disk);
  // The "In Files" card's picture; "" when neither the file manager's icon nor the theme's
  // system-file-manager can be drawn.
  Q_INVOKABLE QString filesIcon();
};

}  // namespace pelk::app::views
