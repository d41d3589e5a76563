// AccessScene: a drive's Access tab stood on pages recorded at the gateway stand-in, for pictures
// and headless tests. `pages` are one viewer's, as pelk-access-drive wrote them (recorded/access.js
// in testing/views): the drive's people page and the team's page, read through the same readers
// and mappings as the live service, and `now` is when they were read. It hands the tab's
// controller a service whose people load answers those pages at once, or stays loading, or
// answers unavailable or failed (`state`); the drive's facts as the pages give them (a Guest's
// drive shared by `sharedBy`); and the scene's confirmation host. When `pages` hold a recorded
// `change` (a level change and the stand-in's answer to it), the service answers that change with
// the recorded answer, and the loads after it with the page read after it.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pelk::app::views {
class DriveAccessController;
}

namespace pelk::app::views::testing {

class SceneService;

class AccessScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* controller MEMBER controller_ NOTIFY changed)
  Q_PROPERTY(QObject* host MEMBER host_ NOTIFY changed)
  // { drive, team: the pages' JSON texts; change: { person, level, status, body, drive } or none }.
  Q_PROPERTY(QVariantMap pages MEMBER pages_ NOTIFY changed)
  // When the pages were read, in Unix milliseconds: the tab's clock.
  Q_PROPERTY(double now MEMBER now_ NOTIFY changed)
  // "loaded", "loading", "unavailable" or "failed".
  Q_PROPERTY(QString state MEMBER state_ NOTIFY changed)
  Q_PROPERTY(bool online MEMBER online_ NOTIFY changed)
  Q_PROPERTY(bool signedIn MEMBER signedIn_ NOTIFY changed)
  Q_PROPERTY(QString driveName MEMBER drive_name_ NOTIFY changed)
  Q_PROPERTY(QString sharedBy MEMBER shared_by_ NOTIFY changed)

 public:
  explicit AccessScene(QObject* parent = nullptr);
  ~AccessScene() override;

  // Stands the controller on the scene as its properties say, and begins the tab. Pages that do
  // not read are a QML warning, and the tab is left as it was.
  Q_INVOKABLE void stand();

 signals:
  void changed();

 private:
  QPointer<QObject> controller_;
  QPointer<QObject> host_;
  QVariantMap pages_;
  double now_ = 0;
  QString state_ = QStringLiteral("loaded");
  bool online_ = true;
  bool signedIn_ = true;
  QString drive_name_ = QStringLiteral("Harbour Films");
  QString shared_by_;
  std::unique_ptr<SceneService> service_;
};

}  // namespace pelk::app::views::testing
