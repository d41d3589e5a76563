// TeamScene: the People tab stood on pages recorded at the gateway stand-in, for pictures and
// headless tests. `pages` are the ones pelk-access-drive wrote (the Access tab's recorded/access.js):
// the team's page and one drive's people page, read through the same readers and mappings as the
// live team. The scene hands the tab's controller the model they make, in `phase`, as the member
// `viewerAs` sees it (the page's own viewer when empty), with the drives the window would list,
// and actions that record what they were asked (`sent`) and open and close the card as the live
// team does. Confirmations go to `host`.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/services/settings/live/live_settings_team.h"

namespace pelk::app::views::testing {

class TeamScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* controller MEMBER controller_ NOTIFY changed)
  Q_PROPERTY(QObject* host MEMBER host_ NOTIFY changed)
  // { drive, team: the pages' JSON texts }.
  Q_PROPERTY(QVariantMap pages MEMBER pages_ NOTIFY changed)
  // When the pages were read, in Unix milliseconds: the tab's clock.
  Q_PROPERTY(double now MEMBER now_ NOTIFY changed)
  // "ready", "loading", "offline", "unavailable", "failed", "denied".
  Q_PROPERTY(QString phase MEMBER phase_ NOTIFY changed)
  Q_PROPERTY(QString viewerAs MEMBER viewer_as_ NOTIFY changed)
  Q_PROPERTY(QString selected MEMBER selected_ NOTIFY changed)
  Q_PROPERTY(QString outcome MEMBER outcome_ NOTIFY changed)
  // Only the first `keep` members when set (0 keeps them all), or only the member `only`.
  Q_PROPERTY(int keep MEMBER keep_ NOTIFY changed)
  Q_PROPERTY(QString only MEMBER only_ NOTIFY changed)
  // What the actions were asked, one line each ("setRole id_bo guest").
  Q_PROPERTY(QStringList sent READ sent NOTIFY sentChanged)

 public:
  explicit TeamScene(QObject* parent = nullptr);

  // Stands the controller on the scene as its properties say. Pages that do not read are a QML
  // warning, and the tab is left as it was.
  Q_INVOKABLE void stand();
  QStringList sent() const { return sent_; }

 signals:
  void changed();
  void sentChanged();

 private:
  void record(const QString& line);
  void show();

  QPointer<QObject> controller_;
  QPointer<QObject> host_;
  QVariantMap pages_;
  double now_ = 0;
  QString phase_ = QStringLiteral("ready");
  QString viewer_as_;
  QString selected_;
  QString outcome_;
  int keep_ = 0;
  QString only_;
  QStringList sent_;
  TeamPeopleModel model_;
};

// Installs the drive colours' picture provider on the scene's engine, for scenes that draw drive
// pictures without a TeamScene.
class DriveArtSource : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT

 public:
  explicit DriveArtSource(QObject* parent = nullptr) : QObject(parent) {}
  void classBegin() override;
  void componentComplete() override {}
};

}  // namespace pelk::app::views::testing
