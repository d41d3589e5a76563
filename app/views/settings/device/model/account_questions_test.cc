// The Account page's questions: signing this device out with and without files owed, and the
// shelf's questions about another device and this one.
#include "app/views/settings/device/model/account_questions.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// The same question is built with 3 files owed and with none, so the two can be compared field by
// field.
TEST(AccountQuestions, SigningThisDeviceOutSpeaksOfOwedFilesOnlyWhenThereAreSome) {
  const SettingsConfirm three = signOutThisDeviceQuestion(3);
  EXPECT_EQ(three.title, "Sign out of this device?");
  // With a count of 1 or more the shared question passes through untouched, so this pins wording
  // that comes from SettingsConfirm.
  EXPECT_EQ(three.body, "3 files are still uploading. They stay here and finish when you sign in again.");
  EXPECT_EQ(three.alternate, std::optional<std::string>("Wait for them"));
  EXPECT_EQ(three.verb, "Sign out");
  EXPECT_TRUE(three.destructive);

  const SettingsConfirm none = signOutThisDeviceQuestion(0);
  EXPECT_EQ(none.title, "Sign out of this device?");
  EXPECT_EQ(none.body, "Files already on this device stay.");
  // The second button must be gone altogether, not just empty.
  EXPECT_EQ(none.alternate, std::nullopt);
  EXPECT_EQ(none.verb, "Sign out");
  // Compared with the other question and not with a literal: the undo text must not depend on the
  // count, whatever it says.
  EXPECT_EQ(none.undo, three.undo);
}

TEST(AccountQuestions, TheShelfsQuestionsNameTheDevice) {
  const SettingsConfirm other = signOutOtherDeviceQuestion("Studio");
  EXPECT_EQ(other.title, "Sign Studio out?");
  // The "1" is the count signOutOtherDeviceQuestion passes to the sentence, one sign-in per
  // device.
  EXPECT_EQ(other.body, "Ends the 1 sign-in open on Studio; it can sign back in any time with no code, and nothing on it is deleted.");
  EXPECT_EQ(other.who, std::optional<std::string>("Studio only."));
  // The function never sets this flag, so the check guards the default it relies on.
  EXPECT_FALSE(other.destructive);

  // One row per value of `thisDevice`, with the full texts, so a slip where the sentence is joined
  // from its parts shows.
  const struct {
    bool thisDevice;
    const char *title, *body, *verb;
    std::optional<std::string> notified;
  } removals[] = {
      {true, "Remove this device?",
       "This device loses access to your files and is signed out now. To use it again, sign in here: it shows a "
       "6-character code that has to be approved before your files open.",
       "Remove this device", std::nullopt},
      {false, "Remove Studio?",
       "Studio loses access to your files and is signed out now. To use it again, sign in on it: it shows a "
       "6-character code that has to be approved before your files open.",
       "Remove", "PELK DRIVE on Studio says its access was removed the next time it connects."},
  };
  for (const auto& r : removals) {
    // "Studio" is passed for this device as well; the first row's texts lack it, which proves the
    // name is ignored there.
    const SettingsConfirm q = removeDeviceQuestion("Studio", r.thisDevice);
    EXPECT_EQ(q.title, r.title);
    EXPECT_EQ(q.body, r.body);
    EXPECT_EQ(q.verb, r.verb);
    EXPECT_EQ(q.notified, r.notified);
    EXPECT_TRUE(q.destructive);
  }
}

}  // namespace
}  // namespace pelk::app::views
