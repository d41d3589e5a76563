// SettingsConfirm: the data of one confirmation question, the answers a person can give, and the
// plain interface of whatever shows the question and routes the answer back (the confirmation
// host of the window). The builders make each question's wording from plain values.
//
// Thread-safety: plain values and pure functions; an asker is used on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

// What the retire question reads of a drive's settings.
struct RetiringDrive {
  std::string name;
  int64_t peopleCount = 0;
  int64_t linkCount = 0;
  uint64_t teamBytes = 0;  // the drive's files on the team's storage
  bool onlyDrive = false;
  struct Elsewhere {
    int64_t count = 0;
    std::string device;
  };
  std::optional<Elsewhere> uploadsElsewhere;  // files another device still uploads to it
};

// What the question of turning off one share link reads of the link.
struct LinkToTurnOff {
  struct Person {
    std::string email;
    std::optional<std::string> name;
  };
  std::string item;
  std::vector<Person> people;
  std::optional<std::string> openNow;  // who has it open now
};

struct SettingsConfirm {
  std::string title;
  std::string body;
  std::vector<std::string> extra;  // warnings, one notice each
  std::string verb;
  std::string cancel = "Cancel";
  std::optional<std::string> typeName;
  std::optional<std::string> alternate;
  bool destructive = false;
  std::optional<std::string> who;
  std::optional<std::string> notified;
  std::optional<std::string> undo;

  bool operator==(const SettingsConfirm&) const = default;

  // Freeing an item's copy on this device.
  static SettingsConfirm makeOnlineOnly(const std::string& item, bool keptOffline, bool isFolder);

  // The lines of the question that are there, among body, who, notified and undo, in that order,
  // joined by single spaces: what a safeguard question states as its cost.
  static std::string alertText(const SettingsConfirm& confirm);

  // What the owner of a device that lost its access is told, and when: (the owner's first word, or
  // "Its owner") + " isn’t sent an email or message. PELK DRIVE on <name> says <what> ...".
  static std::string removedDeviceNotice(const std::string& name, const std::optional<std::string>& owner,
                                         const std::string& what);
  // One of the person's devices leaving one organisation, `otherOrgs` others keeping it.
  static SettingsConfirm removeDeviceFromOrg(const std::string& name, const std::string& org, int64_t otherOrgs);
  // A device of someone else leaving the organisation the person runs.
  static SettingsConfirm removeMemberDevice(const std::string& name, const std::optional<std::string>& owner);
  // One of the person's devices losing its access everywhere; `orgs` the organisations it is in;
  // `owed` the size of what this device still has to upload, in words, when it has any.
  // Making an earlier version of a file current: the file's name, the version's date text, the
  // drive's name and the days the replaced version is kept (at least 1).
  static SettingsConfirm restoreVersion(const std::string& name, const std::string& date, const std::string& drive,
                                        int64_t days);
  static SettingsConfirm removeMyDevice(const std::string& name, bool isThisDevice, int64_t orgs, bool isEarlierInstall,
                                        const std::optional<std::string>& owed);

  // Counts are written as digits ("1 files" too); byte amounts in decimal units; a person is named
  // whole (P) and by first name (F, see firstName).
  static SettingsConfirm signOutThisDevice(int64_t uploading);
  static SettingsConfirm clearCache(const std::string& drive, uint64_t bytes, bool offline);
  static SettingsConfirm moveStore(const std::string& drive, const std::string& from, const std::string& to,
                                   uint64_t bytes);
  // Finishing a move without the disk it was emptying (`away`); files download again onto `local`.
  static SettingsConfirm letGoOfDisk(const std::string& drive, const std::string& away, const std::string& local);
  static SettingsConfirm cancelMove(const std::string& drive, const std::string& from, const std::string& to);
  static SettingsConfirm removeKeptOffline(const std::string& folder, int64_t uploading);
  static SettingsConfirm retireDrive(const RetiringDrive& drive);
  static SettingsConfirm turnOffShareLinks(const std::string& person, int64_t links);
  static SettingsConfirm changeAccess(const std::string& person, const std::string& drive,
                                      std::optional<DriveAccess> from, DriveAccess to);
  // `losing`: who reaches the drive only through Everyone on the team; `managers`: a phrase naming
  // the drive's managers; `gaining`: team members not added yet.
  static SettingsConfirm changeWhoCanOpen(const std::string& drive, WhoCanOpen to,
                                          const std::vector<std::string>& losing, const std::string& managers,
                                          const std::vector<std::string>& gaining);
  static SettingsConfirm undoSuspend(const std::string& person);
  static SettingsConfirm suspend(const std::string& person);
  // `keepsThroughTeam`: a Member on a drive open to Everyone on the team.
  static SettingsConfirm removeFromDrive(const std::string& person, const std::string& drive, bool keepsThroughTeam);
  // A guest's end date and `now` in milliseconds since 1970.
  static SettingsConfirm addPeople(const std::vector<std::string>& names, const std::string& drive, DriveAccess level,
                                   bool anyGuest, std::optional<int64_t> guestEnds, int64_t now);
  static SettingsConfirm turnOffLink(const LinkToTurnOff& link);
  // Roles as the team's words: "admin", "member", "guest" (any other ranks as a guest).
  static SettingsConfirm changeRole(const std::string& person, const std::string& org, const std::string& current,
                                    const std::string& role);
  static SettingsConfirm removeFromTeam(const std::string& person, const std::string& org, int64_t links);
  static SettingsConfirm transferOwnership(const std::string& person, const std::string& org);

  // " Guests’ access ends " + the list date of `ends` against `now` + ".", to follow a sentence.
  static std::string guestEndLine(int64_t ends, int64_t now);
  // The first piece of the name split at spaces, empty pieces dropped; a name of no piece whole.
  static std::string firstName(const std::string& name);
  // What retiring the drive does, in one paragraph.
  static std::string retireConsequences(const RetiringDrive& drive);
};

// In this order: the main choice, the second way out, cancel.
enum class ConfirmAnswer { verb, alternate, cancel };

// Shows one question at a time and calls the handler once with the person's answer.
class ConfirmAsking {
 public:
  virtual ~ConfirmAsking() = default;
  virtual void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) = 0;
  // Takes down the question left up after its verb, once the work it confirmed has answered.
  virtual void dismiss() {}
};

// "Nobody is sent an email or message."
inline constexpr const char* kNobodySent = "Nobody is sent an email or message.";

// "Only this device. Nobody else’s files change."
inline constexpr const char* kOnlyThisDevice = "Only this device. Nobody else\u2019s files change.";

}  // namespace pelk::app::views
