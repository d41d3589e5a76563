// DriveAccessController: the state of a drive's Access tab and every flow its controls start. It
// loads the drive's people through the settings service, and a manager switches who can open the
// drive, changes a person's level through the change card, suspends, restores or removes a person
// and adds people in the composer (AddPeopleController), each change confirmed by the window's
// confirmation host, which shows the busy line while the change runs. Everything the tab draws is
// `view` and `rows`, made afresh from the state by the tab's rules (model/access_tab.h).
//
// It stands on the window's live object (`live`: its `service`, its `driveSettings` and
// `settingsContext` from the settings snapshot) and `driveID`; a test hands the service, the facts
// and the asking in directly.
//
// Loads are numbered: an answer older than the newest one applied is dropped, so a reload that
// started before a removal cannot put the removed person back after the removal's own reload.
// Each flow keeps the drive it started on: when its answer comes after the tab moved to another
// drive, it only ends its busy state (the flag and the confirmation) and changes nothing else.
//
// Thread-safety: GUI thread only; the service answers there, and no answer reaches a controller
// that has gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/views/people/add_people_controller.h"
#include "app/services/settings/people/access_rules.h"
#include "app/services/settings/people/access_tab.h"
#include "app/views/people/people_asking.h"
#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/settings_context.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class DriveAccessController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* live READ live WRITE setLive NOTIFY inputsChanged)
  Q_PROPERTY(QString driveID READ driveID WRITE setDriveID NOTIFY inputsChanged)
  // The window's ConfirmHost, and the component of the role guide sheet it shows.
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY inputsChanged)
  Q_PROPERTY(QObject* roleGuide READ roleGuide WRITE setRoleGuide NOTIFY inputsChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
  // What the tab draws above its list: phase ("loading", "loaded", "unavailable", "failed"),
  // sentence, guestView, guest, notice, whoTitle, whoCards, whoNote, peopleTitle, showSearch,
  // trailing, addEnabled, addTip, change, saving, signedIn, outcome, empty, noMatch, groups.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  // The list's rows in order, each with its group's title as `group`.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(pelk::app::views::AddPeopleController* composer READ composer NOTIFY changed)

 public:
  struct Change {
    PersonAccess person;
    DriveAccess to = DriveAccess::edit;
    AccessChange card;
  };

  explicit DriveAccessController(QObject* parent = nullptr);
  ~DriveAccessController() override;

  QObject* live() const { return live_; }
  void setLive(QObject* live);
  QString driveID() const { return QString::fromStdString(drive_id_); }
  void setDriveID(const QString& id);
  QObject* host() const { return host_; }
  void setHost(QObject* host);
  QObject* roleGuide() const { return role_guide_; }
  void setRoleGuide(QObject* guide);
  QString search() const { return QString::fromStdString(search_); }
  void setSearch(const QString& search);

  // What a test stands the tab on instead of the live object.
  void setService(SettingsService* service);
  void setFacts(DriveSettings drive, SettingsContext context);
  void setAsking(std::shared_ptr<PeopleAsking> asking);
  void setClock(std::function<PeopleDate()> now);

  QVariantMap view() const;
  QVariantList rows() const;
  AddPeopleController* composer() const { return composer_; }

  // Starts the tab afresh on its drive: search, composer and outcome cleared, the people loaded.
  Q_INVOKABLE void begin();
  Q_INVOKABLE void retryLoad();
  Q_INVOKABLE void openComposer();
  Q_INVOKABLE void closeComposer();
  // A row's level chip: the change card for that person and level.
  Q_INVOKABLE void pickLevel(const QString& person, const QString& level);
  Q_INVOKABLE void suspend(const QString& person);
  Q_INVOKABLE void remove(const QString& person);
  Q_INVOKABLE void saveChange();
  Q_INVOKABLE void cancelChange();
  // "everyone" or "onlyAdded".
  Q_INVOKABLE void choose(const QString& who);
  Q_INVOKABLE void runRetry();
  Q_INVOKABLE void showRoleGuide();
  Q_INVOKABLE void askManager();
  Q_INVOKABLE void signIn();
  Q_INVOKABLE void openPerson(const QString& person);

  const PeopleState& people() const { return people_; }
  const std::optional<Change>& change() const { return change_; }
  const std::optional<SettingsOutcome>& outcome() const { return outcome_; }
  bool retryOffered() const { return static_cast<bool>(retry_); }
  bool busy() const { return busy_; }
  bool adding() const { return adding_; }

 signals:
  void changed();
  void inputsChanged();
  // A row asked to show the person on the Team page.
  void personOpened(const QString& person);

 private:
  // The drive and the context as the snapshot has them now, and the features still to come.
  struct Held {
    DriveSettings drive;
    SettingsContext context;
    bool whoSoon = false, askSoon = false;
    AccessTabFacts tab(const PeopleState& people) const { return {people, drive, context, whoSoon, askSoon}; }
  };
  Held facts() const;
  const DrivePeople* page() const;
  std::optional<PersonAccess> personNamed(const std::string& id) const;
  SettingsService* service() const;
  void beginDue();
  void load(std::function<void()> then = {});
  void apply(PeopleState state, uint64_t number);
  void showOutcome(const SettingsOutcome& outcome, std::function<void()> retry);
  void changeCard(const PersonAccess& person, DriveAccess level, std::optional<std::string> note = std::nullopt);
  void sendChange(PersonAccess person, DriveAccess level, std::function<void()> done);
  void sendWhoCanOpen(WhoCanOpen who, bool confirmed);
  void chooseSetting(WhoCanOpen who);
  void suspendPerson(const PersonAccess& person);
  void removePerson(const PersonAccess& person);
  void composerDone(const SettingsOutcome& outcome);
  void syncComposer();
  void watchLive();

  QPointer<QObject> live_;
  QPointer<SettingsService> service_;
  QPointer<QObject> host_;
  QPointer<QObject> role_guide_;
  std::shared_ptr<PeopleAsking> asking_;
  bool asking_given_ = false;
  std::optional<std::pair<DriveSettings, SettingsContext>> facts_;
  std::function<PeopleDate()> now_;
  std::string drive_id_;
  bool begin_due_ = false;
  std::vector<QMetaObject::Connection> live_watches_;

  // Raised by each begin: an answer of a flow started before it belongs to another start.
  uint64_t generation_ = 0;
  uint64_t loads_started_ = 0;
  uint64_t load_applied_ = 0;

  PeopleState people_;
  std::string search_;
  std::optional<Change> change_;
  bool adding_ = false;
  std::optional<SettingsOutcome> outcome_;
  std::function<void()> retry_;
  bool busy_ = false;
  QPointer<AddPeopleController> composer_;
};

}  // namespace pelk::app::views
