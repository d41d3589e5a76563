// DevicePageRules: the device pages' rules (model/) as QML calls them: the limit slider over its
// stops, the disk, limit, startup and notice texts, the drive filter and the Account page's
// questions. Disks come as the maps DevicePagesLive gives (name, free, isInternal, connected);
// questions go out as the fields a ConfirmHost takes.
//
// Thread-safety: GUI thread (QML's singleton); the rules themselves are pure.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class DevicePageRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DevicePageRules(QObject* parent = nullptr) : QObject(parent) {}

  Q_INVOKABLE int stopIndex(const QVariantList& stops, double limitGB) const;
  Q_INVOKABLE double snap(const QVariantList& stops, double value, double limitGB) const;
  Q_INVOKABLE int sliderTop(const QVariantList& stops) const;
  Q_INVOKABLE QString limitText(double gigabytes) const;
  // What the cache holds, the limit shown (in GB) and the free room, as one line.
  Q_INVOKABLE QString usageLine(double used, double limitGB, double free) const;
  Q_INVOKABLE QString defaultDiskTitle(const QVariantMap& disk) const;
  Q_INVOKABLE QString defaultDiskCaption(const QVariantMap& disk, const QString& homeDisk) const;
  // The Storage page's outcome tone for a settingsOutcome.
  Q_INVOKABLE QString outcomeTone(const QVariant& outcome) const;
  // The drives whose name holds `filter`, letter case aside; all of them for an empty filter.
  Q_INVOKABLE QVariantList listedDrives(const QVariantList& drives, const QString& filter) const;
  Q_INVOKABLE QString loginCaption(const QString& login, bool effectiveOn) const;
  // The General page's foot notice for a settingsOutcome (or null) and the snapshot's save error
  // (or null): the text, or null for none.
  Q_INVOKABLE QVariant lastNotice(const QVariant& outcome, const QVariant& saveError) const;
  Q_INVOKABLE QVariantMap signOutThisDeviceQuestion(double uploading) const;
  Q_INVOKABLE QVariantMap signOutOtherDeviceQuestion(const QString& name) const;
  Q_INVOKABLE QVariantMap removeDeviceQuestion(const QString& name, bool thisDevice) const;
};

}  // namespace pelk::app::views
