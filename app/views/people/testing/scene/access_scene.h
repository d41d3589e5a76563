// AccessScene: a drive's Access tab stood on the sample team for pictures and headless tests. It
// hands the tab's controller a service whose people load answers at once the sample drive as the
// viewer asked ("owner", "member": a Member who manages the drive, or "guest"), or stays loading, or
// answers unavailable or failed (`state`), with the team as the roster; the drive's facts; and
// the scene's confirmation host.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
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
  Q_PROPERTY(QString viewer MEMBER viewer_ NOTIFY changed)
  // "loaded", "loading", "unavailable" or "failed".
  Q_PROPERTY(QString state MEMBER state_ NOTIFY changed)
  Q_PROPERTY(bool online MEMBER online_ NOTIFY changed)
  Q_PROPERTY(bool signedIn MEMBER signedIn_ NOTIFY changed)
  Q_PROPERTY(QString driveName MEMBER drive_name_ NOTIFY changed)

 public:
  explicit AccessScene(QObject* parent = nullptr);
  ~AccessScene() override;

  // Stands the controller on the scene as its properties say, and begins the tab.
  Q_INVOKABLE void stand();

 signals:
  void changed();

 private:
  QPointer<QObject> controller_;
  QPointer<QObject> host_;
  QString viewer_ = QStringLiteral("owner");
  QString state_ = QStringLiteral("loaded");
  bool online_ = true;
  bool signedIn_ = true;
  QString drive_name_ = QStringLiteral("Harbour Films");
  std::unique_ptr<SceneService> service_;
};

}  // namespace pelk::app::views::testing
