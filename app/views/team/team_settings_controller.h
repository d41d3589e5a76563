// TeamSettingsController: one organization tab of the team place (General, Sharing, Activity or
// Plan) while it is on screen: it loads the organization through the settings service when the tab
// begins (or shows the state it is started with), keeps the tab's unsaved edits, the running save
// and the last outcome, and gives the tab's view (`view`) made afresh by the organization rules
// (model/org_rules.h). A view is made once per shown tab, so switching tabs starts again from
// loading with no edits.
//
// A save answered done or started clears every edit and loads the organization again, without the
// placeholder, so the tab shows what it just said was saved. Answers that come after the
// controller has gone (its tab was switched away) are dropped.
//
// It stands on the window's live object (`live`, a PlacesLive, or any object with its `service`,
// `settingsContext` and `snapshotChanged`: the service and who is looking, followed as the snapshot
// changes) and asks the window's places (`places`) for the transfer sheet
// and a new drive; a test hands the service, the context, a start state and a clock instead.
//
// Thread-safety: GUI thread only, like the service it calls.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/services/settings/model/org_state.h"
#include "app/services/settings/model/settings_context.h"
#include "app/services/settings/model/team_tab.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class TeamSettingsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* live READ live WRITE setLive NOTIFY inputsChanged)
  Q_PROPERTY(QObject* places READ places WRITE setPlaces NOTIFY inputsChanged)
  // "general", "sharing", "activity", "plan" (or "people", which shows nothing once loaded).
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY inputsChanged)
  // Whether the page was given a way to make a new drive (the Drives card on General).
  Q_PROPERTY(bool newDriveGiven MEMBER new_drive_given_ NOTIFY changed)
  // header {symbol, title, line}; runs; memberLine; drivesCard; offline; offlineLine; phase
  // ("loading", "failed", "loaded"); failed; saving; outcome ({text, tone} or null); general;
  // sharing; activity; plan (each the loaded tab's fields, null before it loads).
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

 public:
  explicit TeamSettingsController(QObject* parent = nullptr);
  ~TeamSettingsController() override;

  QObject* live() const { return live_; }
  void setLive(QObject* live);
  QObject* places() const { return places_; }
  void setPlaces(QObject* places);
  QString tab() const;
  void setTab(const QString& tab);

  // What a test stands the tab on instead of the live object.
  void setService(SettingsService* service);
  void setContext(SettingsContext context);
  void setStart(std::optional<OrgState> start);
  void setClock(std::function<std::chrono::system_clock::time_point()> now);

  const OrgState& state() const { return state_; }
  QVariantMap view() const;

  // The tab came on screen: the start state, or the organization loaded.
  Q_INVOKABLE void begin();
  // Loads again; the failure line stays until the answer comes.
  Q_INVOKABLE void retry();

  // General.
  Q_INVOKABLE void typeName(const QString& text);
  Q_INVOKABLE void saveName();
  Q_INVOKABLE void chooseMark();
  // "everyone" or "onlyAdded".
  Q_INVOKABLE void pickNewDrives(const QString& who);
  // Gigabytes, or undefined/null for automatic.
  Q_INVOKABLE void pickStorage(const QVariant& gigabytes);
  // Days, or undefined/null for no end date.
  Q_INVOKABLE void pickGuestDays(const QVariant& days);
  Q_INVOKABLE void cancelDefaults();
  Q_INVOKABLE void saveDefaults();
  Q_INVOKABLE void setGuests(int devices);
  Q_INVOKABLE void saveGuests();

  // Sharing.
  Q_INVOKABLE void setExternal(bool on);
  // "anyone" or "team".
  Q_INVOKABLE void setAudience(const QString& audience);
  // Days, or undefined/null for no limit.
  Q_INVOKABLE void setMaxDays(const QVariant& days);
  Q_INVOKABLE void setRequirePassword(bool on);
  Q_INVOKABLE void setDownloads(bool on);
  Q_INVOKABLE void cancelPolicy();
  Q_INVOKABLE void savePolicy();

  // Plan.
  Q_INVOKABLE void openBilling();
  Q_INVOKABLE void transfer();
  Q_INVOKABLE void newDrive();

 signals:
  void changed();
  void inputsChanged();

 private:
  SettingsService* service() const;
  SettingsContext context() const;
  std::set<SettingsSoon> soon() const;
  const OrgSettings* org() const;
  // Loads the organization into state_, dropped when the controller has gone.
  void load();
  // One save: saving on, then the answer as the outcome; done or started clears the edits and
  // loads again.
  void run(std::function<void(SettingsAnswer)> operation);
  void editPolicy(const std::function<void(LinkPolicy&)>& change);
  void editDefaults(const std::function<void(OrgDefaults&)>& change);
  QVariantMap generalView(const OrgSettings& org, const SettingsContext& who) const;
  QVariantMap sharingView(const OrgSettings& org, const SettingsContext& who) const;
  QVariantMap planView(const OrgSettings& org, const SettingsContext& who) const;

  QPointer<QObject> live_;
  QPointer<QObject> places_;
  QPointer<SettingsService> service_;
  std::optional<SettingsContext> context_;
  std::optional<OrgState> start_;
  std::function<std::chrono::system_clock::time_point()> now_;
  TeamTab tab_ = TeamTab::general;
  bool new_drive_given_ = false;
  bool begun_ = false;

  OrgState state_;
  std::optional<std::string> name_;
  std::optional<OrgDefaults> defaults_;
  std::optional<int64_t> guests_;
  std::optional<LinkPolicy> policy_;
  std::optional<SettingsOutcome> outcome_;
  bool saving_ = false;
  QMetaObject::Connection watch_;
};

}  // namespace pelk::app::views
