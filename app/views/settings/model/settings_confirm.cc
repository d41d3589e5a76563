/*
 * Builds confirmation questions as plain values, filling only the lines that apply and leaving the
 * other fields at their defaults. Device removals take part of their wording from DeviceSentences,
 * and removedDeviceNotice supplies the notice for a member's device. alertText works the other
 * way, flattening a finished question into one paragraph. Names go into the text as given.
 */
#include "app/views/settings/model/settings_confirm.h"

#include "app/account/device_sentences.h"

namespace pelk::app::views {
namespace {

namespace Sentences = account::DeviceSentences;

// Starts with a space because it is appended directly to a device name.
constexpr const char* kAccessRemoved = " says its access was removed the next time it connects.";

// The first word of a name; empty for a name of white space only.
std::string firstWord(const std::string& text) {
  // For "  Ana Silva", begin is 2 and end is 5, giving "Ana". With no white space after the word,
  // the rest of the text is taken.
  const auto begin = text.find_first_not_of(" \t\n\r\f\v");
  if (begin == std::string::npos) return {};
  const auto end = text.find_first_of(" \t\n\r\f\v", begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

// `destructive` stays false, as the item remains on the drive. The sentences added for an item
// kept offline bring their own leading space.
SettingsConfirm SettingsConfirm::makeOnlineOnly(const std::string& item, bool keptOffline, bool isFolder) {
  SettingsConfirm c;
  c.title = "Make " + item + " online only?";
  if (isFolder) {
    c.body = "The copies of its files on this device are removed to free space. They stay on the drive and download "
             "again when you open them.";
    if (keptOffline) c.body += " They stop being kept offline.";
  } else {
    c.body = "Its copy on this device is removed to free space. It stays on the drive and downloads again when you "
             "open it.";
    if (keptOffline) c.body += " It stops being kept offline.";
  }
  c.verb = "Make online only";
  c.who = kOnlyThisDevice;
  c.undo = "Keep it offline again any time. It downloads again.";
  return c;
}

// The title, the extra warnings and the button texts are left out.
std::string SettingsConfirm::alertText(const SettingsConfirm& confirm) {
  std::string text;
  const auto add = [&text](const std::string& line) {
    // Skipping empty lines here, a present but empty one included, prevents doubled or leading
    // spaces.
    if (line.empty()) return;
    if (!text.empty()) text += ' ';
    text += line;
  };
  add(confirm.body);
  for (const auto* line : {&confirm.who, &confirm.notified, &confirm.undo}) {
    if (*line) add(**line);
  }
  return text;
}

// `what` must read on after "says", as in "its access was removed". An owner's name of white space
// only is treated like no owner.
std::string SettingsConfirm::removedDeviceNotice(const std::string& name, const std::optional<std::string>& owner,
                                                 const std::string& what) {
  std::string who = owner ? firstWord(*owner) : std::string();
  if (who.empty()) who = "Its owner";
  return who + " isn\u2019t sent an email or message. PELK DRIVE on " + name + " says " + what +
         " the next time it connects.";
}

SettingsConfirm SettingsConfirm::removeDeviceFromOrg(const std::string& name, const std::string& org, int64_t otherOrgs) {
  SettingsConfirm c;
  c.title = "Remove " + name + " from " + org + "?";
  c.body = Sentences::removeFromOneOrgLine(name, org, otherOrgs);
  c.verb = "Remove from " + org;
  c.destructive = true;
  c.notified = "PELK DRIVE on " + name + kAccessRemoved;
  return c;
}

SettingsConfirm SettingsConfirm::removeMemberDevice(const std::string& name, const std::optional<std::string>& owner) {
  SettingsConfirm c;
  c.title = "Remove " + (owner ? *owner + "'s " + name : name) + "?";
  c.body = Sentences::orgRemoveLine(name, owner);
  c.verb = "Remove";
  c.destructive = true;
  // The full owner's name is used here, while the notice below uses its first word. Without an
  // owner this reads "Studio, in this organization only."
  c.who = (owner ? *owner + "\u2019s " + name : name) + ", in this organization only.";
  c.notified = removedDeviceNotice(name, owner, "its access was removed");
  return c;
}

SettingsConfirm SettingsConfirm::removeMyDevice(const std::string& name, bool isThisDevice, int64_t orgs,
                                                bool isEarlierInstall, const std::optional<std::string>& owed) {
  SettingsConfirm c;
  c.title = Sentences::removeTitle(name, isThisDevice, isEarlierInstall);
  // 0 and 1 both give plain "your files"; 3 gives "your files in all 3 of your organizations".
  const std::string scope = orgs < 2 ? std::string("your files") : "your files in all " + std::to_string(orgs) +
                                                                       " of your organizations";
  c.verb = isThisDevice ? "Remove this device" : "Remove";
  c.destructive = true;
  // Returns early, so an earlier install gets neither the sentence about files still to upload nor
  // a notice line, whatever `owed` holds.
  if (isEarlierInstall) {
    c.body = "This is an earlier install on this device that PELK DRIVE still lists; removing it ends its access to " +
             scope + " and leaves this install signed in. If it is ever used again, it shows a 6-character code " +
             "that has to be approved before your files open.";
    return c;
  }
  c.body = (isThisDevice ? std::string("This device") : name) + " loses access to " + scope +
           " and is signed out now. To use it again, " + (isThisDevice ? "sign in here" : "sign in on it") +
           ": it shows a 6-character code that has to be approved before your files open.";
  // `owed` opens the sentence, so it must read as its subject, such as "12 MB". It describes this
  // device's own uploads and is ignored when another device is removed.
  if (isThisDevice && owed) {
    c.body += " " + *owed +
              " saved on this device hasn't uploaded yet, and it can't upload until this device is approved again.";
  }
  // Only another device learns of it at its next connection; for this one the body already says it
  // is signed out now.
  if (!isThisDevice) c.notified = "PELK DRIVE on " + name + kAccessRemoved;
  return c;
}

// Not marked destructive: the replaced version stays in Versions, and `undo` says for how long.
SettingsConfirm SettingsConfirm::restoreVersion(const std::string& name, const std::string& date,
                                                const std::string& drive, int64_t days) {
  SettingsConfirm c;
  c.title = "Restore the " + date + " version of " + name + "?";
  c.body = "It becomes " + name + " for everyone who opens it on " + drive +
           ". The version there now stays in Versions, so nothing is lost.";
  c.verb = "Restore";
  c.who = "Everyone who opens " + name + " on " + drive + ".";
  c.notified = kNobodySent;
  // The count picks the ending: 1 gives "1 day.", 30 gives "30 days."
  c.undo = "Restore the version it replaced from Versions any time in the next " + std::to_string(days) +
           (days == 1 ? " day." : " days.");
  return c;
}

}  // namespace pelk::app::views
