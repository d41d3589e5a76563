// The wording of the online-only question for a file and a folder, kept offline or not, of the
// device questions, and of a question stated as one cost line.
#include "app/services/settings/model/settings_confirm.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

TEST(SettingsConfirm, MakeOnlineOnly) {
  // One file takes singular wording and a folder plural, "Its copy" against "The copies of its
  // files". The two texts are separate whole sentences and not one pattern with a word swapped.
  const std::string file = "Its copy on this device is removed to free space. It stays on the drive and downloads again "
                           "when you open it.";
  const std::string folder = "The copies of its files on this device are removed to free space. They stay on the drive "
                             "and download again when you open them.";
  const struct {
    // The flags act independently, so all four combinations are listed. "isFolder" picks the base
    // text; "keptOffline" adds one closing sentence, which must agree in number with that text.
    bool keptOffline, isFolder;
    std::string body;
  } cases[] = {{false, false, file},
               {true, false, file + " It stops being kept offline."},
               {false, true, folder},
               {true, true, folder + " They stop being kept offline."}};
  for (const auto& c : cases) {
    // The two flags are adjacent bools, so passing them in the wrong order compiles. The second
    // case would catch it: a kept file would come back with the folder text.
    const SettingsConfirm q = SettingsConfirm::makeOnlineOnly("Cut 3.prproj", c.keptOffline, c.isFolder);
    EXPECT_EQ(q.title, "Make Cut 3.prproj online only?");
    EXPECT_EQ(q.body, c.body);
    EXPECT_TRUE(q.extra.empty());
    EXPECT_EQ(q.verb, "Make online only");
    EXPECT_EQ(q.cancel, "Cancel");
    EXPECT_EQ(q.typeName, std::nullopt);
    EXPECT_EQ(q.alternate, std::nullopt);
    // Not destructive, unlike removeKeptOffline, although both give the same "who" and undo lines.
    EXPECT_FALSE(q.destructive);
    EXPECT_EQ(q.who, std::string("Only this device. Nobody else\u2019s files change."));
    EXPECT_EQ(q.notified, std::nullopt);
    EXPECT_EQ(q.undo, std::string("Keep it offline again any time. It downloads again."));
  }
}

// The order is body, "who", "notified", undo, with one space between those present. An unset line
// and an empty body are both skipped without leaving a space behind, so "W." and "U." alone give
// "W. U." and nothing at all gives an empty string.
TEST(SettingsConfirm, AlertTextJoinsThePresentLinesInOrder) {
  const struct {
    std::string body;
    std::optional<std::string> who, notified, undo;
    std::string text;
  } cases[] = {
      {"B.", "W.", "N.", "U.", "B. W. N. U."},
      {"B.", std::nullopt, "N.", std::nullopt, "B. N."},
      {"", "W.", std::nullopt, "U.", "W. U."},
      {"", std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SettingsConfirm q;
    q.title = "T?";
    q.body = c.body;
    // Set in every case, like the title, so that either of them leaking into the joined text would
    // fail all four.
    q.extra = {"an extra line is not a cost"};
    q.who = c.who;
    q.notified = c.notified;
    q.undo = c.undo;
    EXPECT_EQ(SettingsConfirm::alertText(q), c.text) << c.body;
  }
}

TEST(SettingsConfirm, RemovedDeviceNoticeNamesTheOwnersFirstWord) {
  const struct {
    // A missing owner and one made of spaces both become "Its owner". This differs from firstName,
    // which returns a blank name unchanged, so the notice has to check for a usable word itself.
    std::optional<std::string> owner;
    std::string starts;
  } cases[] = {{"Ana Lima", "Ana"}, {"  Bo", "Bo"}, {std::nullopt, "Its owner"}, {" ", "Its owner"}};
  for (const auto& c : cases) {
    // The last argument is a clause placed after "says", so it must read on from there and carry
    // no full stop of its own.
    EXPECT_EQ(SettingsConfirm::removedDeviceNotice("Studio", c.owner, "it\u2019s signed out"),
              c.starts + " isn\u2019t sent an email or message. PELK DRIVE on Studio says it\u2019s signed out the next "
                         "time it connects.");
  }
}

TEST(SettingsConfirm, RemoveDeviceFromOrgCountsTheOthers) {
  // Only 1 takes the singular; 0 and 2 both read "organizations". The count is of the other
  // organizations, leaving out the one the device is removed from.
  for (const auto& [others, word] : {std::pair{1, "organization"}, std::pair{2, "organizations"},
                                     std::pair{0, "organizations"}}) {
    const SettingsConfirm q = SettingsConfirm::removeDeviceFromOrg("Desk", "Acme Films", others);
    EXPECT_EQ(q.title, "Remove Desk from Acme Films?");
    EXPECT_EQ(q.body, "Desk loses access to Acme Films only, and keeps its access to the other " + std::to_string(others) +
                          " " + word +
                          " it is in. To use it in Acme Films again, it has to be approved there with its 6-character "
                          "code.");
    EXPECT_EQ(q.verb, "Remove from Acme Films");
    EXPECT_EQ(q.cancel, "Cancel");
    EXPECT_TRUE(q.destructive);
    // "who" and undo stay unset, so alertText would give just the body and the "notified" line for
    // this question.
    EXPECT_EQ(q.who, std::nullopt);
    EXPECT_EQ(q.notified, std::string("PELK DRIVE on Desk says its access was removed the next time it connects."));
    EXPECT_EQ(q.undo, std::nullopt);
  }
}

TEST(SettingsConfirm, RemoveMemberDeviceWithAndWithoutOwner) {
  // The full name goes into title, body and "who", and the first word, "Rui", into "notified". The
  // match is exact down to the apostrophes: title and body expect the straight one, "who" and
  // "notified" the typographic one.
  const SettingsConfirm owned = SettingsConfirm::removeMemberDevice("Edit Bay", std::string("Rui Costa"));
  EXPECT_EQ(owned.title, "Remove Rui Costa's Edit Bay?");
  EXPECT_EQ(owned.body, "Rui Costa's Edit Bay loses access to this organization's files now. To use it here again, Rui "
                        "Costa signs in on it and it has to be approved with its 6-character code.");
  EXPECT_EQ(owned.verb, "Remove");
  EXPECT_TRUE(owned.destructive);
  EXPECT_EQ(owned.who, std::string("Rui Costa\u2019s Edit Bay, in this organization only."));
  EXPECT_EQ(owned.notified, std::string("Rui isn\u2019t sent an email or message. PELK DRIVE on Edit Bay says its "
                                        "access was removed the next time it connects."));

  // Without an owner the possessive is dropped and the device name stands alone, while the
  // sentences about the person say "its owner" or, at the start, "Its owner".
  const SettingsConfirm plain = SettingsConfirm::removeMemberDevice("Edit Bay", std::nullopt);
  EXPECT_EQ(plain.title, "Remove Edit Bay?");
  EXPECT_EQ(plain.body, "Edit Bay loses access to this organization's files now. To use it here again, its owner signs "
                        "in on it and it has to be approved with its 6-character code.");
  EXPECT_EQ(plain.who, std::string("Edit Bay, in this organization only."));
  EXPECT_EQ(plain.notified, std::string("Its owner isn\u2019t sent an email or message. PELK DRIVE on Edit Bay says "
                                        "its access was removed the next time it connects."));
}

TEST(SettingsConfirm, RemoveMyDevice) {
  // Starts with the colon so that it can follow "sign in here" for this device and "sign in on it"
  // for another.
  const std::string code = ": it shows a 6-character code that has to be approved before your files open.";
  const std::string notified = "PELK DRIVE on Desk says its access was removed the next time it connects.";
  const struct {
    bool thisDevice;
    // The number is mentioned only above 1, as "in all 3 of your organizations". Both 0 and 1
    // leave the phrase out.
    int64_t orgs;
    // Takes over the whole question: title and body have their own wording, without the device
    // name, and "notified" is unset even though "thisDevice" is false.
    bool earlier;
    std::optional<std::string> owed;
    std::string title, body, verb;
    std::optional<std::string> notified;
  } cases[] = {
      {true, 1, false, std::nullopt, "Remove this device?",
       "This device loses access to your files and is signed out now. To use it again, sign in here" + code,
       "Remove this device", std::nullopt},
      {true, 3, false, std::string("1.2 GB"), "Remove this device?",
       "This device loses access to your files in all 3 of your organizations and is signed out now. To use it again, "
       "sign in here" + code +
           " 1.2 GB saved on this device hasn't uploaded yet, and it can't upload until this device is approved again.",
       "Remove this device", std::nullopt},
      // What another device still owes is not this device's to say.
      {false, 2, false, std::string("1.2 GB"), "Remove Desk?",
       "Desk loses access to your files in all 2 of your organizations and is signed out now. To use it again, sign in "
       "on it" + code,
       "Remove", notified},
      {false, 0, false, std::nullopt, "Remove Desk?",
       "Desk loses access to your files and is signed out now. To use it again, sign in on it" + code, "Remove",
       notified},
      {false, 1, true, std::nullopt, "Remove the earlier install?",
       "This is an earlier install on this device that PELK DRIVE still lists; removing it ends its access to your "
       "files and leaves this install signed in. If it is ever used again, it shows a 6-character code that has to be "
       "approved before your files open.",
       "Remove", std::nullopt},
  };
  for (const auto& c : cases) {
    const SettingsConfirm q = SettingsConfirm::removeMyDevice("Desk", c.thisDevice, c.orgs, c.earlier, c.owed);
    EXPECT_EQ(q.title, c.title);
    EXPECT_EQ(q.body, c.body);
    EXPECT_EQ(q.verb, c.verb);
    EXPECT_EQ(q.cancel, "Cancel");
    EXPECT_TRUE(q.destructive);
    EXPECT_TRUE(q.extra.empty());
    EXPECT_EQ(q.typeName, std::nullopt);
    EXPECT_EQ(q.alternate, std::nullopt);
    EXPECT_EQ(q.who, std::nullopt);
    // Set only for another current device. This device gets no such line, as its user is the one
    // answering the question.
    EXPECT_EQ(q.notified, c.notified);
    EXPECT_EQ(q.undo, std::nullopt);
  }
}

TEST(SettingsConfirm, RestoreVersion) {
  // The arguments are file, version label, drive and days. The first three are all strings, and
  // the title and body checks would show a swap. It is not destructive because the version being
  // replaced stays in Versions.
  const SettingsConfirm q = SettingsConfirm::restoreVersion("clip.mov", "Mar 3, 4:05 PM", "Studio", 30);
  EXPECT_EQ(q.title, "Restore the Mar 3, 4:05 PM version of clip.mov?");
  EXPECT_EQ(q.body, "It becomes clip.mov for everyone who opens it on Studio. The version there now stays in Versions, "
                    "so nothing is lost.");
  EXPECT_EQ(q.verb, "Restore");
  EXPECT_EQ(q.cancel, "Cancel");
  EXPECT_FALSE(q.destructive);
  EXPECT_EQ(q.who, "Everyone who opens clip.mov on Studio.");
  EXPECT_EQ(q.notified, "Nobody is sent an email or message.");
  EXPECT_EQ(q.undo, "Restore the version it replaced from Versions any time in the next 30 days.");
  // A limit of 1 must read "1 day" and not "1 days"; the 30 above covers the plural.
  EXPECT_EQ(SettingsConfirm::restoreVersion("a", "b", "c", 1).undo,
            "Restore the version it replaced from Versions any time in the next 1 day.");
}

}  // namespace
}  // namespace pelk::app::views
