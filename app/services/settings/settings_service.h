#pragma once
// SettingsService: the one back end of every settings, drive, people and team page. A page reads
// snapshots and calls the service; it never reaches the daemon, the gateway or the desktop itself.
// Every action that can fail answers one SettingsOutcome carrying the sentence the page shows.
// The requirements below come in a fixed order, the order in which a service supplies them.
//
// Asynchronous requirements take a SettingsAnswer and call it once, later, on the GUI thread; the
// service reads its own state again after each wait, since other work runs meanwhile. QML pages
// call the invokable forms, which answer through a SettingsCall the page keeps in a property.
//
// The ten requirements this version cannot carry out have bodies here that answer notAvailableYet
// with their sentence and touch nothing; a service that can do one of them overrides it.
//
// Thread-safety: GUI thread only.
#include <QObject>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/spine/mounting/mount_on_demand.h"
#include "app/services/settings/model/disk_choice.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/notification_kind.h"
#include "app/services/settings/model/org_defaults.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/services/settings/model/who_can_open.h"
#include "app/services/settings/settings_call.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_soon.h"

namespace pelk::app::views {

// The people and organization records of the access and team pages; their issues define them.
struct PersonAccess;
struct TeamMember;
struct PeopleState;
struct OrgState;
struct LinkPolicy;

using SettingsAnswer = std::function<void(const SettingsOutcome&)>;
// A date as milliseconds since 1970.
using SettingsDate = int64_t;

class SettingsService : public QObject {
  Q_OBJECT
  // The raw names ("retire", "driveMove", ...) of the features drawn as "Coming soon": QML reads no
  // enum value that starts in lower case.
  Q_PROPERTY(QStringList soon READ soonList NOTIFY soonChanged)
  Q_PROPERTY(bool confirmsOwnActions READ confirmsOwnActions CONSTANT)

 public:
  explicit SettingsService(QObject* parent = nullptr) : QObject(parent) {}

  virtual std::set<SettingsSoon> soon() const = 0;
  // Re-reads the models behind the pages.
  Q_INVOKABLE virtual void refresh() = 0;
  // True when the service confirms destructive actions itself, so a page calls them at once;
  // false when the page first asks its confirmation (see confirmThen).
  virtual bool confirmsOwnActions() const = 0;
  virtual void setOpenAtLogin(bool on, SettingsAnswer answer) = 0;
  virtual void setNotification(NotificationKind kind, bool on, SettingsAnswer answer) = 0;
  // Answers failed with the sentence to show when this desktop has nothing that opens the place.
  virtual void openSystemSettings(SystemSettingsPlace place, SettingsAnswer answer) = 0;
  // The disk drives set up from now on keep their files on.
  virtual void setDefaultDisk(const DiskChoice& disk, SettingsAnswer answer) = 0;
  virtual void setAutomaticLimit(int64_t gigabytes, SettingsAnswer answer) = 0;
  Q_INVOKABLE virtual void checkForUpdates() = 0;
  // Runs the take-over its owner installed, if any.
  Q_INVOKABLE virtual void takeOver() = 0;
  virtual void checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) = 0;
  virtual void moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) = 0;
  virtual void cancelMove(const std::string& drive, SettingsAnswer answer) = 0;
  virtual void letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) = 0;
  // The byte (0, 1 or 2; 1 uses this device until the disk is back) goes to the daemon as it is.
  virtual void answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) = 0;
  virtual void forgetMove(const std::string& drive) = 0;
  // No gigabytes gives the drive back to the shared automatic limit.
  virtual void setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, SettingsAnswer answer) = 0;
  virtual std::optional<int64_t> driveLimit(const std::string& drive) const = 0;
  virtual void setMountWhen(const std::string& drive, mounting::Moment moment, bool on, SettingsAnswer answer) = 0;
  virtual void clearCache(const std::string& drive, SettingsAnswer answer) = 0;
  virtual void removeKeptOffline(const std::string& drive, const std::string& folder, SettingsAnswer answer);
  virtual void renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) = 0;
  virtual void setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) = 0;
  // Shows the drive in Files, mounting it first; `report` gets the sentence when it cannot.
  virtual void mountThen(const std::string& drive, std::function<void(const std::string&)> report) = 0;
  virtual void setWhoCanOpen(const std::string& drive, WhoCanOpen who, SettingsAnswer answer) = 0;
  virtual void askManager(const std::string& drive, SettingsAnswer answer);
  virtual void retireDrive(const std::string& drive, SettingsAnswer answer);
  virtual void bringBack(const std::string& drive, SettingsAnswer answer);
  virtual void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) = 0;
  virtual void changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                            std::optional<SettingsDate> ends, SettingsAnswer answer) = 0;
  virtual void addPeople(const std::vector<TeamMember>& people, const std::string& drive, DriveAccess level,
                         std::optional<SettingsDate> ends, SettingsAnswer answer) = 0;
  // false suspends the person in the organization; true lifts the suspension.
  virtual void setSuspended(const std::string& personId, const std::string& name, bool lift,
                            SettingsAnswer answer) = 0;
  virtual void removeFromDrive(const PersonAccess& person, const std::string& drive, SettingsAnswer answer) = 0;
  Q_INVOKABLE virtual void signIn() = 0;
  virtual void signOutThisDevice(SettingsAnswer answer) = 0;
  virtual void openAccountWeb(SettingsAnswer answer);
  virtual void loadOrganization(std::function<void(const OrgState&)> loaded) = 0;
  virtual void renameOrganization(const std::string& name, SettingsAnswer answer);
  virtual void setMark(SettingsAnswer answer);
  virtual void setGuestDeviceLimit(int64_t devices, SettingsAnswer answer) = 0;
  virtual void setOrgDefaults(const OrgDefaults& defaults, SettingsAnswer answer);
  virtual void setLinkPolicy(const LinkPolicy& policy, SettingsAnswer answer);
  virtual void openBilling(SettingsAnswer answer);

  // The forms a QML page calls. Kinds, places and who can open are the enums' raw names; an unknown
  // one answers failed with nothing sent or opened.
  Q_INVOKABLE pelk::app::views::SettingsCall* setOpenAtLogin(bool on);
  Q_INVOKABLE pelk::app::views::SettingsCall* setNotification(const QString& kind, bool on);
  Q_INVOKABLE pelk::app::views::SettingsCall* openSystemSettings(const QString& place);
  Q_INVOKABLE pelk::app::views::SettingsCall* setAutomaticLimit(double gigabytes);
  // A disk named only (no room, no path, taken as connected and not built in): the service finds
  // it by that name among the disks it offers.
  Q_INVOKABLE pelk::app::views::SettingsCall* checkMove(const QString& drive, const QString& diskName);
  Q_INVOKABLE pelk::app::views::SettingsCall* moveStore(const QString& drive, const QString& diskName);
  Q_INVOKABLE pelk::app::views::SettingsCall* cancelMove(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* letGoOfAwayDisk(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* answerAwayDisk(const QString& drive, int answerByte);
  Q_INVOKABLE void forgetMove(const QString& drive);
  // An undefined limit gives the drive back to the automatic one.
  Q_INVOKABLE pelk::app::views::SettingsCall* setDriveLimit(const QString& drive, const QVariant& gigabytes);
  Q_INVOKABLE pelk::app::views::SettingsCall* setMountWhen(const QString& drive, bool atStartUp, bool on);
  Q_INVOKABLE pelk::app::views::SettingsCall* clearCache(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* removeKeptOffline(const QString& drive, const QString& folder);
  Q_INVOKABLE pelk::app::views::SettingsCall* renameDrive(const QString& drive, const QString& name);
  Q_INVOKABLE pelk::app::views::SettingsCall* setColour(const QString& drive, const QString& colour);
  Q_INVOKABLE pelk::app::views::SettingsCall* setWhoCanOpen(const QString& drive, const QString& who);
  Q_INVOKABLE pelk::app::views::SettingsCall* askManager(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* retireDrive(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* bringBack(const QString& drive);
  Q_INVOKABLE pelk::app::views::SettingsCall* signOutThisDevice();
  Q_INVOKABLE pelk::app::views::SettingsCall* openAccountWeb();
  Q_INVOKABLE pelk::app::views::SettingsCall* renameOrganization(const QString& name);
  Q_INVOKABLE pelk::app::views::SettingsCall* setMark();
  Q_INVOKABLE pelk::app::views::SettingsCall* setGuestDeviceLimit(int devices);
  Q_INVOKABLE pelk::app::views::SettingsCall* openBilling();

  QStringList soonList() const;

 signals:
  void soonChanged();

 protected:
  // Answers on the GUI thread after the current call has returned, as every answer comes.
  void answerLater(SettingsAnswer answer, SettingsOutcome outcome);

 private:
  // A call the script's collector owns, answered by `start`'s callback while it lives.
  SettingsCall* track(const std::function<void(SettingsAnswer)>& start);
};

// What a page does with a destructive action: with a service that confirms its own actions, start
// it at once; otherwise ask `asker` the question and start it only on the confirming answer,
// dismissing the question once the action has answered (the host keeps a question up after its
// verb, for the busy line). Cancel and the alternate start nothing. `answered` gets the outcome.
// The asker must outlive the action.
void confirmThen(const SettingsService& service, ConfirmAsking* asker, const SettingsConfirm& question,
                 std::function<void(SettingsAnswer)> start, SettingsAnswer answered);

}  // namespace pelk::app::views
