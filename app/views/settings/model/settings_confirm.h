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

namespace pelk::app::views {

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
};

// In this order: the main choice, the second way out, cancel.
enum class ConfirmAnswer { verb, alternate, cancel };

// Shows one question at a time and calls the handler once with the person's answer.
class ConfirmAsking {
 public:
  virtual ~ConfirmAsking() = default;
  virtual void ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) = 0;
};

// "Nobody is sent an email or message."
inline constexpr const char* kNobodySent = "Nobody is sent an email or message.";

// "Only this device. Nobody else’s files change."
inline constexpr const char* kOnlyThisDevice = "Only this device. Nobody else\u2019s files change.";

}  // namespace pelk::app::views
