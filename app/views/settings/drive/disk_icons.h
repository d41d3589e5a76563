#pragma once
// The pictures of disks from the desktop's icon theme: "image://diskicon/internal" is the theme's
// drive-harddisk, "image://diskicon/external" its drive-removable-media, drawn at the size asked
// (64 x 64 without one); with a theme that has no such icon the views are given no picture and draw
// their drive symbol. DiskIcons.source(disk), the QML face, puts the provider on the engine the
// first time and answers the disk's picture.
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
};

}  // namespace pelk::app::views
