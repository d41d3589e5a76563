/*
 * Turns plain names, counts and flags into the wording of one settings question, without doing the
 * work the question asks about. Each builder starts from a default SettingsConfirm, so a field it
 * leaves alone keeps its default: "Cancel" for the way out, not destructive, and no who, notified
 * or undo line. Small helpers shorten names, list people and rank roles so that builders phrase
 * them alike. alertText then flattens a finished question into one string. No state is shared
 * between calls, and builders can be called in any order.
 */
#include "app/services/settings/model/settings_confirm.h"

#include "app/account/device_sentences.h"
#include "app/design/labels/relative_day.h"
#include "app/design/labels/role_mark.h"
#include "app/spine/daemon/free_up_space.h"

namespace pelk::app::views {
namespace {

namespace Sentences = account::DeviceSentences;

// Opens with a space and a verb because it is appended straight after a device's name, as in "PELK
// DRIVE on Studio Mac says its access was removed ...".
constexpr const char* kAccessRemoved = " says its access was removed the next time it connects.";

// The first word of a name; empty for a name of white space only.
std::string firstWord(const std::string& text) {
  // Splits at any ASCII white space, unlike firstName, which splits at spaces alone and hands back
  // a blank name whole. Here a blank name gives an empty string, which removedDeviceNotice relies
  // on to choose its fallback.
  const auto begin = text.find_first_not_of(" \t\n\r\f\v");
  if (begin == std::string::npos) return {};
  const auto end = text.find_first_of(" \t\n\r\f\v", begin);
  // substr takes a length, not an end index, hence the subtraction. For "  Ana Lima", begin is 2
  // and end is 5, so three characters are taken; with no white space after the word, everything to
  // the end is.
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

// isFolder picks plural or singular wording for the whole body, so the sentence about being kept
// offline sits inside each branch to agree with it. That sentence is added only when the item was
// kept offline, but the undo line is the same either way.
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

// Leaves out title, extra and the button words, so a warning a builder puts in extra doesn't reach
// this text. A cost that must show here has to be in body, who, notified or undo.
std::string SettingsConfirm::alertText(const SettingsConfirm& confirm) {
  std::string text;
  const auto add = [&text](const std::string& line) {
    // Skipping empty lines before adding the separator keeps the text free of leading and doubled
    // spaces, also when body is empty.
    if (line.empty()) return;
    if (!text.empty()) text += ' ';
    text += line;
  };
  add(confirm.body);
  // The pointers are to optionals, which is why the line is dereferenced twice: once to test that
  // it is set, once more to reach its string. The order of this list is the order of the
  // sentences.
  for (const auto* line : {&confirm.who, &confirm.notified, &confirm.undo}) {
    if (*line) add(**line);
  }
  return text;
}

// The caller's `what` must read on after "says" and carry no full stop, since " the next time it
// connects." follows it. With "Ana Lima", "Studio Mac" and "its access was removed" the text
// starts "Ana isn’t sent an email or message. PELK DRIVE on Studio Mac says its access was
// removed".
std::string SettingsConfirm::removedDeviceNotice(const std::string& name, const std::optional<std::string>& owner,
                                                 const std::string& what) {
  std::string who = owner ? firstWord(*owner) : std::string();
  // Covers both a missing owner and one whose name is blank, so the sentence always has a subject.
  if (who.empty()) who = "Its owner";
  return who + " isn\u2019t sent an email or message. PELK DRIVE on " + name + " says " + what +
         " the next time it connects.";
}

// The body comes from the shared device sentences, which get the count of other organizations. Who
// and undo stay unset, so alertText gives only the body and the notified line.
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
  // The parentheses matter: + binds tighter than ?:, so without them "Remove " would join the
  // condition instead of the title. With no owner known, the device's name stands alone.
  c.title = "Remove " + (owner ? *owner + "'s " + name : name) + "?";
  c.body = Sentences::orgRemoveLine(name, owner);
  c.verb = "Remove";
  c.destructive = true;
  c.who = (owner ? *owner + "\u2019s " + name : name) + ", in this organization only.";
  c.notified = removedDeviceNotice(name, owner, "its access was removed");
  return c;
}

// Three cases share this builder: an earlier install, this device, and another device. The first
// has its own body and returns early; the other two share a sentence whose subject and sign-in
// words change with isThisDevice.
SettingsConfirm SettingsConfirm::removeMyDevice(const std::string& name, bool isThisDevice, int64_t orgs,
                                                bool isEarlierInstall, const std::optional<std::string>& owed) {
  SettingsConfirm c;
  c.title = Sentences::removeTitle(name, isThisDevice, isEarlierInstall);
  // The number is given only from two organizations up: 0 or 1 gives "your files", 3 gives "your
  // files in all 3 of your organizations". Both bodies below insert this phrase mid-sentence, so
  // it has no capital or full stop.
  const std::string scope = orgs < 2 ? std::string("your files") : "your files in all " + std::to_string(orgs) +
                                                                       " of your organizations";
  c.verb = isThisDevice ? "Remove this device" : "Remove";
  c.destructive = true;
  if (isEarlierInstall) {
    c.body = "This is an earlier install on this device that PELK DRIVE still lists; removing it ends its access to " +
             scope + " and leaves this install signed in. If it is ever used again, it shows a 6-character code " +
             "that has to be approved before your files open.";
    // Returning here keeps the sign-out wording, the notice and the owed uploads off an earlier
    // install, even when `owed` is passed, because this body says the present install stays signed
    // in.
    return c;
  }
  c.body = (isThisDevice ? std::string("This device") : name) + " loses access to " + scope +
           " and is signed out now. To use it again, " + (isThisDevice ? "sign in here" : "sign in on it") +
           ": it shows a 6-character code that has to be approved before your files open.";
  // `owed` is already words, such as "12 MB", and becomes the subject of the sentence. It concerns
  // what is saved on this device, so it is ignored when another device is being removed.
  if (isThisDevice && owed) {
    c.body += " " + *owed +
              " saved on this device hasn't uploaded yet, and it can't upload until this device is approved again.";
  }
  // Only another device gets a notified line; on this device the person is already looking at the
  // question.
  if (!isThisDevice) c.notified = "PELK DRIVE on " + name + kAccessRemoved;
  return c;
}

// The version now in place is kept rather than overwritten, which is why destructive stays false
// and the undo line can promise a way back for `days` days.
SettingsConfirm SettingsConfirm::restoreVersion(const std::string& name, const std::string& date,
                                                const std::string& drive, int64_t days) {
  SettingsConfirm c;
  c.title = "Restore the " + date + " version of " + name + "?";
  c.body = "It becomes " + name + " for everyone who opens it on " + drive +
           ". The version there now stays in Versions, so nothing is lost.";
  c.verb = "Restore";
  c.who = "Everyone who opens " + name + " on " + drive + ".";
  c.notified = kNobodySent;
  // Only exactly 1 takes the singular: 1 gives "the next 1 day.", 30 gives "the next 30 days."
  c.undo = "Restore the version it replaced from Versions any time in the next " + std::to_string(days) +
           (days == 1 ? " day." : " days.");
  return c;
}

}  // namespace pelk::app::views

namespace pelk::app::views {
namespace {

std::string n(int64_t count) { return std::to_string(count); }

// Lets a description written as its own sentence follow a colon. Only ASCII A to Z is changed, so
// a text starting with a multi-byte UTF-8 letter passes through intact.
std::string lowerFirst(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

// Takes an optional because changeAccess also names the level a person had before, which may be
// none; the title for that case comes from driveAccessTitle.
std::string levelTitle(std::optional<DriveAccess> level) { return std::string(driveAccessTitle(level)); }

// The first two names joined by ", ", then " and " + the rest's count + " more" past two.
std::string nameList(const std::vector<std::string>& names) {
  // Two names give "Ana, Ben", four give "Ana, Ben and 2 more", and an empty list gives an empty
  // string. Callers that add a full stop therefore test for an empty list first.
  std::string list;
  for (size_t i = 0; i < names.size() && i < 2; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() >= 3) list += " and " + std::to_string(names.size() - 2) + " more";
  return list;
}

std::string notSent(const std::string& first) { return first + " isn\u2019t sent an email or message."; }

// Only the order of the ranks counts: changeRole compares two of them to tell a step down from a
// step up. A new role needs a place here, or it ranks 0 along with guest.
int roleRank(const std::string& role) {
  if (role == "admin") return 2;
  if (role == "member") return 1;
  return 0;
}

}  // namespace

// Skips leading spaces, then cuts at the next one: " Ana Lima" gives "Ana". A name of spaces alone
// comes back unchanged, so the result is empty only when the name is. Tabs don't split it.
std::string SettingsConfirm::firstName(const std::string& name) {
  const auto begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return name;
  const auto end = name.find(' ', begin);
  return name.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The leading space lets addPeople append this directly to its body. `now` comes from the caller,
// so no clock is read here.
std::string SettingsConfirm::guestEndLine(int64_t ends, int64_t now) {
  return " Guests\u2019 access ends " + design::relativeDayText(ends, now) + ".";
}

// The alternate is a third answer besides verb and cancel, and reaches the handler as
// ConfirmAnswer::alternate. The wording assumes uploads are running: the count is written as it
// comes, with no separate text for zero.
SettingsConfirm SettingsConfirm::signOutThisDevice(int64_t uploading) {
  SettingsConfirm c;
  c.title = "Sign out of this device?";
  c.body = n(uploading) + " files are still uploading. They stay here and finish when you sign in again.";
  c.verb = "Sign out";
  c.alternate = "Wait for them";
  c.destructive = true;
  c.who = "Only this device. Your other devices stay signed in.";
  c.undo = "Sign in again any time, with no code.";
  return c;
}

SettingsConfirm SettingsConfirm::clearCache(const std::string& drive, uint64_t bytes, bool offline) {
  SettingsConfirm c;
  c.title = "Clear " + byteCountText(bytes) + " of cache for " + drive + "?";
  c.body = "Files you keep offline and files still waiting to upload stay exactly as they are. They download again "
           "when you open them.";
  // Being offline adds a separate notice instead of changing the body, so the rest of the question
  // reads the same in both cases.
  if (offline) c.extra = {"You\u2019re offline, so cleared files can\u2019t download again until you reconnect."};
  c.verb = "Clear cache";
  c.destructive = true;
  c.who = kOnlyThisDevice;
  return c;
}

// `from` is where the files are now and `to` where they go. Both show up in several sentences, so
// swapping the arguments would reverse the body and the undo line alike.
SettingsConfirm SettingsConfirm::moveStore(const std::string& drive, const std::string& from, const std::string& to,
                                           uint64_t bytes) {
  SettingsConfirm c;
  c.title = "Move " + drive + " to " + to + "?";
  c.body = byteCountText(bytes) + " of its offline files and cache move from " + from + " to " + to + ". " + drive +
           " keeps working while it moves, and nothing downloads again.";
  c.extra = {"Saves that haven\u2019t uploaded yet stay on this device until they do."};
  c.verb = "Move to " + to;
  c.cancel = "Keep files where they are";
  c.who = kOnlyThisDevice;
  c.undo = "Move it back to " + from + " here any time.";
  return c;
}

// `away` is the disk being given up and `local` the place its files download to again; the move
// ends without reading from `away`.
SettingsConfirm SettingsConfirm::letGoOfDisk(const std::string& drive, const std::string& away,
                                             const std::string& local) {
  SettingsConfirm c;
  c.title = "Finish moving " + drive + " without " + away + "?";
  c.body = "Files kept offline download again onto " + local + ". The cache on " + away +
           " is forgotten, so those files open from the cloud until they\u2019re used again.";
  c.extra = {"If " + away +
             " holds the only copy of a save that hasn\u2019t uploaded, PELK DRIVE says so and waits for it instead."};
  c.verb = "Let go of " + away;
  c.cancel = "Wait for " + away;
  c.destructive = true;
  c.who = kOnlyThisDevice;
  // The undo field carries a line even though the step can't be undone, so a filled undo doesn't
  // mean that the action is reversible.
  c.undo = "This can\u2019t be undone. Everything let go of is already in the cloud, so nothing is lost.";
  return c;
}

// Takes `from` and `to` in the same sense as moveStore, not reversed: for a move from A to B, the
// body says that files already on B go back to A.
SettingsConfirm SettingsConfirm::cancelMove(const std::string& drive, const std::string& from, const std::string& to) {
  SettingsConfirm c;
  c.title = "Cancel moving " + drive + "?";
  c.body = "Files already on " + to + " go back to " + from + ". " + drive +
           " keeps working while they do, and nothing is lost.";
  c.verb = "Cancel move";
  c.cancel = "Keep moving";
  c.who = kOnlyThisDevice;
  c.undo = "Start the move again any time.";
  return c;
}

SettingsConfirm SettingsConfirm::removeKeptOffline(const std::string& folder, int64_t uploading) {
  SettingsConfirm c;
  c.title = "Remove " + folder + " from this device?";
  // The upload sentence carries its own trailing space, so with nothing uploading the body is just
  // "Everything stays on the drive."
  c.body = (uploading >= 1 ? n(uploading) + " files are still uploading and will stay until they land. " : "") +
           std::string("Everything stays on the drive.");
  c.verb = "Remove";
  c.destructive = true;
  c.who = kOnlyThisDevice;
  c.undo = "Keep it offline again any time. It downloads again.";
  return c;
}

// Builds the paragraph from people, links and bytes in turn. With 12 people, 1 link and no team
// bytes it reads "It disappears from 12 people’s apps and Files. 1 share link stops working. Its
// files are kept for 30 days, then deleted for good. Nothing is deleted today."
std::string SettingsConfirm::retireConsequences(const RetiringDrive& drive) {
  std::string text = drive.peopleCount < 1 ? std::string("It disappears from everyone\u2019s apps and Files.")
                                           : "It disappears from " + n(drive.peopleCount) +
                                                 " people\u2019s apps and Files.";
  // With no links the sentence is dropped altogether; one link needs its own branch because the
  // verb changes along with the noun.
  if (drive.linkCount == 1) {
    text += " 1 share link stops working.";
  } else if (drive.linkCount > 1) {
    text += " " + n(drive.linkCount) + " share links stop working.";
  }
  // Zero bytes switches to wording without an amount, so the text doesn't say that 0 bytes are
  // kept. The 30 days are written into both wordings here and into retireDrive's undo line, so
  // they have to change together.
  text += drive.teamBytes != 0 ? " " + byteCountText(drive.teamBytes) +
                                     " on this team\u2019s storage is kept for 30 days, then deleted for good."
                               : std::string(" Its files are kept for 30 days, then deleted for good.");
  return text + " Nothing is deleted today.";
}

SettingsConfirm SettingsConfirm::retireDrive(const RetiringDrive& drive) {
  const std::string& name = drive.name;
  SettingsConfirm c;
  c.title = "Retire " + name + "?";
  c.body = retireConsequences(drive);
  // The warning and "Wait for them" are set together, so the second way out is offered only when
  // another device is still uploading. The only-drive warning below is independent, and both can
  // appear, this one first.
  if (drive.uploadsElsewhere) {
    c.extra.push_back(n(drive.uploadsElsewhere->count) + " files from " + drive.uploadsElsewhere->device +
                      " are still uploading. They stay on that device and finish when you bring the drive back.");
    c.alternate = "Wait for them";
  }
  if (drive.onlyDrive) {
    c.extra.push_back("This is your only drive. People will see an empty list until you make another.");
  }
  c.verb = "Retire " + name;
  c.cancel = "Keep it";
  // Carries the drive's exact name, the same string used in the title and the verb.
  c.typeName = name;
  c.destructive = true;
  // Below one person the text falls back to "Everyone who uses" and leaves out link holders. With
  // 5 people and 2 links it ends "and anyone with one of its links."
  c.who = drive.peopleCount < 1 ? "Everyone who uses " + name + "."
                                : "The " + n(drive.peopleCount) + " people who use " + name +
                                      (drive.linkCount < 1 ? "." : ", and anyone with one of its links.");
  c.notified = kNobodySent;
  c.undo = "You can bring it back from this page for 30 days.";
  return c;
}

// The links already made decide how serious the question is. With none, only the making of new
// links stops, and destructive stays false; with one or more, working links stop too, so the verb
// gives their number and the question turns destructive.
SettingsConfirm SettingsConfirm::turnOffShareLinks(const std::string& person, int64_t links) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Turn off share links for " + person + "?";
  if (links < 1) {
    c.body = first + " can\u2019t make new links.";
    c.verb = "Turn off";
    c.who = person + " only.";
  } else {
    // Kept apart from the verb's wording because the number comes before the person here: "the 3
    // links Ana made" in the body, "Turn off and stop 3 links" on the button.
    const std::string made = links == 1 ? std::string("1 link") : n(links) + " links";
    c.body = first + " can\u2019t make new links, and the " + made + " " + first + " made stop working now.";
    c.verb = "Turn off and stop " + n(links) + (links == 1 ? " link" : " links");
    c.destructive = true;
    c.who = person + ", and anyone who has one of those links.";
  }
  c.notified = kNobodySent;
  // Set for both cases, so the sentence about stopped links also appears when the person has made
  // none.
  c.undo = "You can turn it back on any time. Links that stopped stay off until " + first +
           " or an Admin turns each one back on.";
  return c;
}

SettingsConfirm SettingsConfirm::changeAccess(const std::string& person, const std::string& drive,
                                              std::optional<DriveAccess> from, DriveAccess to) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Give " + first + " " + levelTitle(to) + " on " + drive + "?";
  c.body = first + " goes from " + levelTitle(from) + " to " + levelTitle(to) + ": " +
           lowerFirst(driveAccessDescription(to)) + ".";
  c.verb = "Give " + first + " " + levelTitle(to);
  // Destructive only for a real step down: `from` must be set and rank above `to`. Someone with no
  // level yet can't lose any, and testing `from` first keeps *from from being read when it is
  // empty.
  c.destructive = from && driveAccessRank(to) < driveAccessRank(*from);
  c.who = person + ", on " + drive + " only. Other drives don\u2019t change.";
  c.notified = notSent(first);
  c.undo = "You can change it back here any time.";
  return c;
}

// `losing` and `managers` are read only when closing the drive to the team, `gaining` only when
// opening it. An empty list doesn't mean that nobody is affected: it selects general wording
// without a count or names.
SettingsConfirm SettingsConfirm::changeWhoCanOpen(const std::string& drive, WhoCanOpen to,
                                                  const std::vector<std::string>& losing, const std::string& managers,
                                                  const std::vector<std::string>& gaining) {
  SettingsConfirm c;
  c.title = "Change who can open " + drive + "?";
  c.verb = "Change";
  c.notified = kNobodySent;
  // Closing the drive takes access away, so this branch alone is destructive. It returns with its
  // own undo line, before the other one is set below.
  if (to == WhoCanOpen::onlyAdded) {
    c.destructive = true;
    c.undo = "Switch back to Everyone on the team any time, and their access returns.";
    if (losing.empty()) {
      c.body = "Everyone who opens " + drive +
               " through Everyone on the team loses access. You, Owners and Admins keep Can manage. Guests are not "
               "affected.";
      c.who = "Everyone on the team who isn\u2019t added on " + drive + ".";
    } else {
      c.body = std::to_string(losing.size()) + " people will lose access to " + drive + ": " + nameList(losing) +
               ". You, " + managers + " and the Owner keep Can manage. Guests are not affected.";
      c.who = nameList(losing) + ".";
    }
    return c;
  }
  c.undo = "Switch back to Only people I add any time.";
  if (gaining.empty()) {
    c.body = "Everyone on the team gets Can edit on " + drive + ". People who were added with Can view keep Can view.";
    c.who = "Everyone on the team who isn\u2019t added on " + drive + " yet.";
  } else {
    // The noun and verb change together: "1 person gets Can edit", but "3 people get Can edit".
    // Names past the second are folded into a count by nameList, in the who line as well.
    c.body = std::to_string(gaining.size()) + (gaining.size() == 1 ? " person gets" : " people get") +
             " Can edit on " + drive + ": " + nameList(gaining) +
             ". People who were added keep the level they were given.";
    c.who = nameList(gaining) + ".";
  }
  return c;
}

SettingsConfirm SettingsConfirm::undoSuspend(const std::string& person) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Undo suspending " + person + "?";
  c.body = first + " can open every drive " + first + " had before, at the same levels, as soon as " + first +
           "\u2019s device checks in.";
  c.verb = "Undo suspend";
  c.who = person + ", on every drive.";
  c.notified = notSent(first);
  c.undo = "You can suspend " + first + " again any time.";
  return c;
}

// Not marked destructive, as the body says nothing is removed and undoSuspend asks the question
// that reverses it. The who line says every drive because the list this is chosen from belongs to
// one drive.
SettingsConfirm SettingsConfirm::suspend(const std::string& person) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Suspend " + person + "?";
  c.body = first + " can\u2019t open any of the team\u2019s drives until you undo it. Nothing is removed.";
  c.verb = "Suspend " + first;
  c.who = person + ", on every drive, not only this one.";
  c.notified = notSent(first);
  c.undo = "Undo suspend, in this list, gives everything back at once.";
  return c;
}

SettingsConfirm SettingsConfirm::removeFromDrive(const std::string& person, const std::string& drive,
                                                 bool keepsThroughTeam) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Remove " + first + " from " + drive + "?";
  // A Member of a drive open to the whole team keeps Can edit after being removed from it, so the
  // body then speaks of losing only the access given here. Otherwise access ends now, and saves
  // already uploading still finish.
  c.body = keepsThroughTeam ? "The access you gave " + first + " here goes. " + first + " still opens " + drive +
                                  " at Can edit, as part of the team, until it\u2019s Only people I add."
                            : first + " loses access now, and new saves from " + first +
                                  "\u2019s devices are refused. Saves already uploading will finish.";
  c.verb = "Remove " + first;
  c.destructive = true;
  c.who = person + ", on " + drive + " only. Other drives don\u2019t change.";
  c.notified = notSent(first);
  c.undo = "You can add " + first + " back from Access any time.";
  return c;
}

SettingsConfirm SettingsConfirm::addPeople(const std::vector<std::string>& names, const std::string& drive,
                                           DriveAccess level, bool anyGuest, std::optional<int64_t> guestEnds,
                                           int64_t now) {
  const size_t count = names.size();
  // names[0] and names[1] are read only once count shows they exist, so an empty list gives "0
  // people" without touching the vector. One name stands alone, two are joined by "and", and three
  // or more become a number.
  const std::string people = count == 1   ? names[0]
                             : count == 2 ? names[0] + " and " + names[1]
                                          : std::to_string(count) + " people";
  SettingsConfirm c;
  c.title = "Add " + people + " to " + drive + "?";
  c.body = std::string(count == 1 ? "They get" : "Each gets") + " " + levelTitle(level) + " on " + drive + ": " +
           lowerFirst(driveAccessDescription(level)) + ".";
  // The end date is looked at only when a guest is among the people; for Members alone `guestEnds`
  // has no effect. A guest without a date gets an explicit sentence rather than silence.
  if (anyGuest) c.body += guestEnds ? guestEndLine(*guestEnds, now) : std::string(" Guests have no end date.");
  c.verb = count == 1 ? std::string("Add") : "Add " + std::to_string(count) + " people";
  // From three people on, this line names the first two, which the title doesn't: for five the
  // title says "5 people" and this line "Ana, Ben and 3 more". One or two people reuse the title's
  // wording.
  c.who = (count >= 3 ? names[0] + ", " + names[1] + " and " + std::to_string(count - 2) + " more" : people) + ", on " +
          drive + " only.";
  c.notified = kNobodySent;
  c.undo = "You can remove anyone you add from Access any time.";
  return c;
}

SettingsConfirm SettingsConfirm::turnOffLink(const LinkToTurnOff& link) {
  std::vector<std::string> people;
  // The email stands in for a person without a name, so each person on the link still counts in
  // the list and in its "and N more".
  for (const auto& p : link.people) people.push_back(p.name ? *p.name : p.email);
  SettingsConfirm c;
  c.title = "Turn off the link to " + link.item + "?";
  // When someone has the link open, the body names them and says that the page stops within
  // minutes rather than at once; otherwise it speaks only of later openings.
  c.body = link.openNow ? *link.openNow +
                              " has it open now. They can\u2019t open it again, and the page they have open stops "
                              "within a few minutes."
                        : std::string("Nobody can open it after this.");
  c.verb = "Turn off link";
  c.cancel = "Keep it on";
  c.destructive = true;
  c.who = people.empty() ? std::string("Anyone who has the link.") : nameList(people) + ".";
  c.notified = kNobodySent;
  c.undo = "You can turn it back on later, at the same address.";
  return c;
}

// Any role other than "admin" or "member" gets the Guest body, matching how roleRank places it.
// `current` adds a sentence for an Admin becoming a Member and is compared in rank to mark a step
// down.
SettingsConfirm SettingsConfirm::changeRole(const std::string& person, const std::string& org,
                                            const std::string& current, const std::string& role) {
  const std::string first = firstName(person);
  const std::string roleName = design::roleTitle(role);
  const std::string article = role == "admin" ? "an" : "a";
  SettingsConfirm c;
  c.title = "Make " + person + " " + article + " " + roleName + "?";
  if (role == "admin") {
    c.body = first + " becomes an Admin of " + org +
             ": manages every drive, adds and removes people, and changes what Members and Guests open.";
  } else if (role == "member") {
    c.body = first + " becomes a Member: opens every drive set to Everyone on the team, and the drives " + first +
             " is added to.";
    if (current == "admin") c.body += " " + first + " stops managing people and drives.";
  } else {
    c.body = first + " becomes a Guest: opens only the drives " + first +
             " is added to, until an end date. Drives set to Everyone on the team close to " + first + " now.";
  }
  c.verb = "Make " + first + " " + article + " " + roleName;
  // From admin to member compares 1 with 2 and is destructive; from guest to member compares 1
  // with 0 and is not. An unchanged role isn't either.
  c.destructive = roleRank(role) < roleRank(current);
  c.who = person + " only.";
  c.notified = notSent(first);
  c.undo = "You can change " + first + "\u2019s role back here any time.";
  return c;
}

SettingsConfirm SettingsConfirm::removeFromTeam(const std::string& person, const std::string& org, int64_t links) {
  const std::string first = firstName(person);
  // Built first, with its own leading space, so it can sit mid-body and vanish cleanly when there
  // are no links. For 3 links made by Ana it is " The 3 links Ana made stop working."
  const std::string linkLine =
      links < 1 ? std::string()
                : " " + (links == 1 ? std::string("The 1 link") : "The " + n(links) + " links") + " " + first +
                      " made stop working.";
  SettingsConfirm c;
  c.title = "Remove " + person + " from " + org + "?";
  c.body = first + " loses every drive in " + org + " at once, and " + first + "\u2019s devices are signed out of " +
           org + ". " + first + " can\u2019t open anything saved after this." + linkLine + " Files already on " +
           first + "\u2019s devices stay there.";
  c.verb = "Remove " + first;
  c.cancel = "Keep " + first;
  // The whole name goes here, although the verb and cancel use the first name, because two people
  // on a team can share a first name.
  c.typeName = person;
  c.destructive = true;
  c.who = links < 1 ? person + " only." : person + ", and anyone who opens a link " + first + " made.";
  // Adds to the usual sentence instead of replacing it: no message is sent, but the person's own
  // app tells them when it next connects.
  c.notified = notSent(first) + " " + first +
               "\u2019s PELK DRIVE app says access was removed the next time it connects.";
  c.undo = "You can invite " + first + " again any time. Drives and links don\u2019t come back on their own.";
  return c;
}

SettingsConfirm SettingsConfirm::transferOwnership(const std::string& person, const std::string& org) {
  const std::string first = firstName(person);
  SettingsConfirm c;
  c.title = "Make " + person + " the Owner of " + org + "?";
  c.body = first +
           " runs billing, the team\u2019s link rules and who is an Admin. You become an Admin. There is one Owner at "
           "a time.";
  // This is only the button's wording: the builder neither starts nor checks a sign-in, which is
  // left to whoever handles the answer.
  c.verb = "Sign in again to transfer";
  c.destructive = true;
  c.who = "You and " + person + ".";
  c.notified = notSent(first);
  // Names the new Owner as the only one who can reverse this, since the person answering has
  // become an Admin by then.
  c.undo = "Only " + first + ", as the new Owner, can hand it back.";
  return c;
}

}  // namespace pelk::app::views
