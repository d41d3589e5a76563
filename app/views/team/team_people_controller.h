// TeamPeopleController: what the People tab of the team place draws and what its controls do. It
// stands on the window's live object (`live`, a PlacesLive: its team model and live team) and the
// window's places (`places`: the invite sheet and a drive's Access tab), and reads the team again
// when the tab begins. Every change leaves through the team's actions; a role change, stopping a
// Guest's share links, a suspension or its undoing and a removal go only after the confirmation the
// window's host (`host`) shows answers with its verb. Without a host those send nothing.
//
// `view` is made afresh from the model by the team rules (model/): the page's header, notices and
// phase, the rows, and the open card's controls.
//
// A test hands the model, the actions and the asking in directly, and a clock.
//
// Thread-safety: GUI thread only, like the live team it acts through.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/settings/live/places_team.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

class TeamPeopleController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* live READ live WRITE setLive NOTIFY inputsChanged)
  Q_PROPERTY(QObject* places READ places WRITE setPlaces NOTIFY inputsChanged)
  // The window's ConfirmHost, and the role guide's sheet component it shows.
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY inputsChanged)
  Q_PROPERTY(QObject* roleGuide READ roleGuide WRITE setRoleGuide NOTIFY inputsChanged)
  // phase ("loading", "ready", "offline", "unavailable", "failed", "denied"), sentence, org,
  // summary, runs (the viewer runs the team), inviteEnabled, inviteHelp, outcome ({text, tone} or
  // null), offlineNotice, viewerNotice, empty, list (the list shows), guideRole, rows, card (null
  // while no card is open).
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

 public:
  explicit TeamPeopleController(QObject* parent = nullptr);
  ~TeamPeopleController() override;

  QObject* live() const { return live_; }
  void setLive(QObject* live);
  QObject* places() const { return places_; }
  void setPlaces(QObject* places);
  QObject* host() const { return host_; }
  void setHost(QObject* host);
  QObject* roleGuide() const { return role_guide_; }
  void setRoleGuide(QObject* guide);

  // What a test stands the tab on instead of the live object.
  void setModel(TeamPeopleModel model);
  void setActions(TeamActions actions);
  void setAsking(std::shared_ptr<ConfirmAsking> asking);
  void setClock(std::function<std::chrono::system_clock::time_point()> now);

  QVariantMap view() const;
  const TeamPeopleModel& model() const { return model_; }

  // The tab came on screen: the team is read again, or once the live object is given.
  Q_INVOKABLE void begin();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void invite();
  // A row's click: its card opens, or closes when it is the open one.
  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void open(const QString& id);
  Q_INVOKABLE void closeCard();
  Q_INVOKABLE void copyEmail(const QString& id);
  // The open card's controls.
  Q_INVOKABLE void pickRole(const QString& role);
  Q_INVOKABLE void setLinks(bool on);
  Q_INVOKABLE void suspendKey();
  Q_INVOKABLE void removeKey();
  Q_INVOKABLE void driveAccess(const QString& drive);
  // A card menu entry by its action ("copyEmail", "role:guest", "allowLinks", "stopLinks",
  // "suspend", "undoSuspend", "remove").
  Q_INVOKABLE void menuAction(const QString& action);
  Q_INVOKABLE void showRoleGuide();

 signals:
  void changed();
  void inputsChanged();

 private:
  void watchLive();
  void readLive();
  TeamActions actions() const;
  ConfirmAsking* asking() const;
  std::optional<TeamMember> cardMember() const;
  // Asks `confirm`; on its verb the question is taken down and `then` runs.
  void confirm(const SettingsConfirm& question, std::function<void()> then);
  void askPendingRemoval();
  void load();

  QPointer<QObject> live_;
  QPointer<QObject> places_;
  QPointer<QObject> host_;
  QPointer<QObject> role_guide_;
  std::optional<TeamActions> actions_;
  std::shared_ptr<ConfirmAsking> asking_;
  std::shared_ptr<ConfirmAsking> host_asking_;
  std::function<std::chrono::system_clock::time_point()> now_;
  TeamPeopleModel model_;
  bool model_given_ = false;
  bool begun_ = false;
  std::optional<std::string> removal_asked_;
  std::vector<QMetaObject::Connection> watches_;
};

}  // namespace pelk::app::views
