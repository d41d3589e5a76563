#pragma once
// ShowInFiles: the General tab's "Show in Files" for QML: `start(drive)` asks the settings service
// to show the drive in Files, mounting it first, and `refused(sentence)` comes when it cannot. A
// refusal that arrives after this object is gone is dropped.
//
// Thread-safety: GUI thread only, like the service it calls.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class SettingsService;

class ShowInFiles : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // A SettingsService; anything else (or none) starts nothing.
  Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY serviceChanged)

 public:
  explicit ShowInFiles(QObject* parent = nullptr) : QObject(parent) {}

  QObject* service() const;
  void setService(QObject* service);
  Q_INVOKABLE void start(const QString& drive);

 signals:
  void serviceChanged();
  void refused(const QString& sentence);

 private:
  QPointer<SettingsService> service_;
};

}  // namespace pelk::app::views
