// DevicePagesScene: the places' live object as the device pages read it (`service`, `devicePages`)
// over a canned snapshot chosen by `scene`, for the pages' headless tests and pictures. The service
// is a ScriptedDeviceService: what the pages ask is in `calls()`, and `answerNext` sets what an
// action answers. The appearance is stored in defaults of a folder of its own.
//
// Scenes: "general", "generalLoading", "generalOff"; "storage", "storageAway", "storageManyDrives",
// "storageOneStop"; "updatesUpToDate", "updatesReady", "updatesChecking", "updatesOffline",
// "updatesSays" (the updater's line), "updatesNoFeed" (a copy with no feed set);
// "account", "accountUploading", "accountLoading", "accountNoDevices", "accountOffline",
// "accountError", "signedOut".
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "app/views/settings/device/device_pages_live.h"
#include "app/views/settings/device/testing/scripted_device_service.h"
#include "platform/desktop/defaults.h"

namespace pelk::app::views::testing {

class DevicePagesScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString scene READ scene WRITE setScene NOTIFY sceneChanged)
  Q_PROPERTY(QString homeDisk MEMBER homeDisk_ NOTIFY sceneChanged)
  Q_PROPERTY(QObject* service READ service CONSTANT)
  Q_PROPERTY(QObject* devicePages READ devicePages CONSTANT)

 public:
  explicit DevicePagesScene(QObject* parent = nullptr);

  QString scene() const { return scene_; }
  void setScene(const QString& scene);
  QObject* service() const { return service_.get(); }
  QObject* devicePages() const { return pages_.get(); }

  // What the pages asked of the service, in order.
  Q_INVOKABLE QStringList calls() const;
  // Forgets what was asked and the answers set: a fresh service for the next page.
  Q_INVOKABLE void clearCalls() {
    service_->calls.clear();
    service_->answers.clear();
  }
  // The next answers of the action `name` ("setOpenAtLogin", "setDefaultDisk", ...): `kind` is an
  // outcome's case in lower case ("done", "started", "failed", "conflict", ...).
  Q_INVOKABLE void answerNext(const QString& name, const QString& kind, const QString& sentence);
  // Raw names of SettingsSoon features drawn as coming.
  Q_INVOKABLE void setSoon(const QStringList& soon);

  static SettingsData dataOf(const QString& scene);

 signals:
  void sceneChanged();

 private:
  QString scene_;
  QString homeDisk_ = QStringLiteral("Home");
  SettingsData data_;
  QTemporaryDir dir_;
  std::unique_ptr<desktop::Defaults> defaults_;
  std::unique_ptr<ScriptedDeviceService> service_;
  std::unique_ptr<DevicePagesLive> pages_;
};

}  // namespace pelk::app::views::testing
