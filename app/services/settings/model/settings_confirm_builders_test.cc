// The wording of every destructive question, field by field and branch by branch: counts as digits
// ("1 files" too), first names, described levels, the name lists and the typographic marks as
// written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {
namespace {

const std::string kOnly = "Only this device. Nobody else\u2019s files change.";
// Expected "notified" line where no single person is named in it: retireDrive, turnOffShareLinks,
// changeWhoCanOpen, addPeople and turnOffLink. The questions about one person's access, role or
// membership expect a line that begins with that person's first name instead.
const std::string kNobody = "Nobody is sent an email or message.";

// Compares field by field, so a failure names the field.
void expectSame(const SettingsConfirm& got, const SettingsConfirm& want, const std::string& tag = "") {
  // EXPECT rather than ASSERT, so one run reports every field that differs and not just the first.
  // A field that a test leaves out of its expected value holds the default of SettingsConfirm,
  // which means leaving it out still checks that the builder did not set it to something else. A
  // changed default moves both sides together and goes unnoticed here. A field added to
  // SettingsConfirm needs a line here, or no builder test compares it.
  EXPECT_EQ(got.title, want.title) << tag;
  EXPECT_EQ(got.body, want.body) << tag;
  EXPECT_EQ(got.extra, want.extra) << tag;
  EXPECT_EQ(got.verb, want.verb) << tag;
  EXPECT_EQ(got.cancel, want.cancel) << tag;
  EXPECT_EQ(got.typeName, want.typeName) << tag;
  EXPECT_EQ(got.alternate, want.alternate) << tag;
  EXPECT_EQ(got.destructive, want.destructive) << tag;
  EXPECT_EQ(got.who, want.who) << tag;
  EXPECT_EQ(got.notified, want.notified) << tag;
  EXPECT_EQ(got.undo, want.undo) << tag;
}

// firstName skips leading spaces and stops at the next one, so "  Ana  Lee" gives "Ana". A name
// without any word comes back unchanged: three spaces stay three spaces and are not trimmed to an
// empty string.
TEST(SettingsConfirmBuilders, FirstName) {
  const struct {
    std::string name, first;
  } cases[] = {{"Ana Lee", "Ana"}, {"  Ana  Lee", "Ana"}, {"Ana", "Ana"}, {"", ""}, {"   ", "   "}};
  // The brackets in the message make leading and trailing spaces visible when a case fails.
  for (const auto& c : cases) EXPECT_EQ(SettingsConfirm::firstName(c.name), c.first) << "[" << c.name << "]";
}

TEST(SettingsConfirmBuilders, SignOutThisDevice) {
  // Both counts take the same sentence, with only the digits replaced. The count appears in the
  // body alone; title, verb and the other lines are fixed.
  for (int64_t count : {1, 12}) {
    expectSame(SettingsConfirm::signOutThisDevice(count),
               {.title = "Sign out of this device?",
                .body = std::to_string(count) +
                        " files are still uploading. They stay here and finish when you sign in again.",
                .verb = "Sign out",
                .alternate = "Wait for them",
                .destructive = true,
                .who = "Only this device. Your other devices stay signed in.",
                .undo = "Sign in again any time, with no code."});
  }
}

// Sizes use steps of 1000: 1'500'000'000 bytes reads "1.5 GB", where steps of 1024 would give
// about 1.4. The size parameter is unsigned, and an amount above the signed maximum is held to it:
// UINT64_MAX is about 18.4 EB, yet the title says 9.22 EB, which is INT64_MAX.
TEST(SettingsConfirmBuilders, ClearCache) {
  const std::string body = "Files you keep offline and files still waiting to upload stay exactly as they are. They "
                           "download again when you open them.";
  // Being offline changes nothing but "extra". The expected value is built for the online case
  // with "extra" empty, and the one warning is added afterwards, so the online pass also checks
  // that no warning slips in.
  for (bool offline : {false, true}) {
    SettingsConfirm want{.title = "Clear 1.5 GB of cache for Studio?", .body = body, .verb = "Clear cache",
                         .destructive = true, .who = kOnly};
    if (offline) want.extra = {"You\u2019re offline, so cleared files can\u2019t download again until you reconnect."};
    expectSame(SettingsConfirm::clearCache("Studio", 1'500'000'000, offline), want, offline ? "offline" : "online");
  }
  // The largest amount reads as the largest signed one.
  EXPECT_EQ(SettingsConfirm::clearCache("Studio", UINT64_MAX, false).title, "Clear 9.22 EB of cache for Studio?");
}

TEST(SettingsConfirmBuilders, MoveStore) {
  // After the drive name come the disk the files leave and the disk they go to. Both are plain
  // strings, so swapping them still compiles; the test catches it because the verb must name the
  // target and the undo line the source. "destructive" is left out, so a move must keep the
  // default.
  expectSame(SettingsConfirm::moveStore("Studio", "Internal", "Archive", 42'000'000),
             {.title = "Move Studio to Archive?",
              .body = "42 MB of its offline files and cache move from Internal to Archive. Studio keeps working while "
                      "it moves, and nothing downloads again.",
              .extra = {"Saves that haven\u2019t uploaded yet stay on this device until they do."},
              .verb = "Move to Archive",
              .cancel = "Keep files where they are",
              .who = kOnly,
              .undo = "Move it back to Internal here any time."});
}

TEST(SettingsConfirmBuilders, LetGoOfDiskAndCancelMove) {
  // The disk order is the same as in moveStore, source and then target, but here the verb names
  // the source, Archive, because that is the disk being given up. Files download again onto the
  // target, Internal.
  expectSame(SettingsConfirm::letGoOfDisk("Studio", "Archive", "Internal"),
             {.title = "Finish moving Studio without Archive?",
              .body = "Files kept offline download again onto Internal. The cache on Archive is forgotten, so those "
                      "files open from the cloud until they\u2019re used again.",
              .extra = {"If Archive holds the only copy of a save that hasn\u2019t uploaded, PELK DRIVE says so and "
                        "waits for it instead."},
              .verb = "Let go of Archive",
              .cancel = "Wait for Archive",
              .destructive = true,
              .who = kOnly,
              .undo = "This can\u2019t be undone. Everything let go of is already in the cloud, so nothing is lost."});
  // Again source and then target: files that already reached Archive go back to Internal. Unlike
  // letGoOfDisk this question is not marked destructive, and its undo line offers to start the
  // move again.
  expectSame(SettingsConfirm::cancelMove("Studio", "Internal", "Archive"),
             {.title = "Cancel moving Studio?",
              .body = "Files already on Archive go back to Internal. Studio keeps working while they do, and nothing "
                      "is lost.",
              .verb = "Cancel move",
              .cancel = "Keep moving",
              .who = kOnly,
              .undo = "Start the move again any time."});
}

TEST(SettingsConfirmBuilders, RemoveKeptOffline) {
  const struct {
    // With 0 the sentence about uploads is dropped and the body is just the closing sentence. From
    // 1 upwards it comes first, with the count as digits. The question is destructive in all three
    // cases, whether or not anything is uploading.
    int64_t uploading;
    std::string body;
  } cases[] = {{0, "Everything stays on the drive."},
               {1, "1 files are still uploading and will stay until they land. Everything stays on the drive."},
               {7, "7 files are still uploading and will stay until they land. Everything stays on the drive."}};
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::removeKeptOffline("Rushes", c.uploading),
               {.title = "Remove Rushes from this device?", .body = c.body, .verb = "Remove", .destructive = true,
                .who = kOnly, .undo = "Keep it offline again any time. It downloads again."},
               std::to_string(c.uploading));
  }
}

TEST(SettingsConfirmBuilders, RetireDrive) {
  // Expected when 3 files wait on another device. The fourth case writes the same sentence out
  // with a count of 1, so the number is checked at two values.
  const std::string uploads = "3 files from Desk are still uploading. They stay on that device and finish when you "
                              "bring the drive back.";
  // Expected only when the drive is flagged as the only one. When both extra lines apply, the
  // uploads line comes first, and the vector comparison makes that order part of the check.
  const std::string only = "This is your only drive. People will see an empty list until you make another.";
  const struct {
    // Filled by position: name, people, share links, stored bytes, whether it is the only drive,
    // and uploads waiting on another device. Several neighbours are plain numbers, so reordering
    // the fields of RetiringDrive can compile and still shift values into the wrong sentence. Zero
    // has its own wording: 0 people reads "everyone", 0 links drops the link sentence and the link
    // part of "who", and 0 bytes reads "Its files" instead of a size.
    RetiringDrive drive;
    std::string body;
    std::vector<std::string> extra;
    // Set exactly in the cases that have uploads waiting elsewhere, since there is then something
    // to wait for. Being the only drive adds an extra line but offers no alternate.
    std::optional<std::string> alternate;
    std::string who;
  } cases[] = {
      {{"Studio", 0, 0, 0, false, std::nullopt},
       "It disappears from everyone\u2019s apps and Files. Its files are kept for 30 days, then deleted for good. "
       "Nothing is deleted today.",
       {}, std::nullopt, "Everyone who uses Studio."},
      {{"Studio", 1, 1, 2'500'000'000, true, RetiringDrive::Elsewhere{3, "Desk"}},
       "It disappears from 1 people\u2019s apps and Files. 1 share link stops working. 2.5 GB on this team\u2019s "
       "storage is kept for 30 days, then deleted for good. Nothing is deleted today.",
       {uploads, only}, "Wait for them", "The 1 people who use Studio, and anyone with one of its links."},
      {{"Studio", 12, 4, 0, true, std::nullopt},
       "It disappears from 12 people\u2019s apps and Files. 4 share links stop working. Its files are kept for 30 "
       "days, then deleted for good. Nothing is deleted today.",
       {only}, std::nullopt, "The 12 people who use Studio, and anyone with one of its links."},
      {{"Studio", 5, 0, 0, false, RetiringDrive::Elsewhere{1, "Desk"}},
       "It disappears from 5 people\u2019s apps and Files. Its files are kept for 30 days, then deleted for good. "
       "Nothing is deleted today.",
       {"1 files from Desk are still uploading. They stay on that device and finish when you bring the drive back."},
       "Wait for them", "The 5 people who use Studio."},
  };
  for (const auto& c : cases) {
    // "typeName" must be the drive's own name, here "Studio", in every case. The "who" text serves
    // as the tag because it differs in each case.
    expectSame(SettingsConfirm::retireDrive(c.drive),
               {.title = "Retire Studio?", .body = c.body, .extra = c.extra, .verb = "Retire Studio",
                .cancel = "Keep it", .typeName = "Studio", .alternate = c.alternate, .destructive = true,
                .who = c.who, .notified = kNobody, .undo = "You can bring it back from this page for 30 days."},
               c.who);
  }
}

TEST(SettingsConfirmBuilders, TurnOffShareLinks) {
  // The first name is used here while the title and "who" carry the full name. This line is the
  // same for 0, 1 and 3 links, even though with 0 no link stops.
  const std::string undo = "You can turn it back on any time. Links that stopped stay off until Ana or an Admin turns "
                           "each one back on.";
  const struct {
    // The count decides more than the wording. With 0 the body has no link part, the verb is a
    // plain "Turn off" and the question is not destructive. With 1 or more, links stop at once, so
    // the verb states the number and "destructive" is set. The noun follows the count, "1 link"
    // and "3 links", while the rest of the sentence stays as it is.
    int64_t links;
    std::string body, verb;
    bool destructive;
    std::string who;
  } cases[] = {
      {0, "Ana can\u2019t make new links.", "Turn off", false, "Ana Lee only."},
      {1, "Ana can\u2019t make new links, and the 1 link Ana made stop working now.", "Turn off and stop 1 link", true,
       "Ana Lee, and anyone who has one of those links."},
      {3, "Ana can\u2019t make new links, and the 3 links Ana made stop working now.", "Turn off and stop 3 links",
       true, "Ana Lee, and anyone who has one of those links."},
  };
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::turnOffShareLinks("Ana Lee", c.links),
               {.title = "Turn off share links for Ana Lee?", .body = c.body, .verb = c.verb,
                .destructive = c.destructive, .who = c.who, .notified = kNobody, .undo = undo},
               c.verb);
  }
}

TEST(SettingsConfirmBuilders, ChangeAccess) {
  const struct {
    // No value means the person has no level on this drive yet, and the body words that as "No
    // access".
    std::optional<DriveAccess> from;
    DriveAccess to;
    std::string title, body, verb;
    // True only when the new level is lower than the old one: manage to edit and edit to view.
    // Raising the level, giving a first level and setting the same level again are all false. The
    // title and verb say "Give" in each case, so this flag and the body are what tell a reduction
    // apart.
    bool destructive;
  } cases[] = {
      {std::nullopt, DriveAccess::manage, "Give Ana Can manage on Studio?",
       "Ana goes from No access to Can manage: change who can open this drive and its folders.", "Give Ana Can manage",
       false},
      {std::nullopt, DriveAccess::view, "Give Ana Can view on Studio?",
       "Ana goes from No access to Can view: open and download, never change anything.", "Give Ana Can view", false},
      {DriveAccess::manage, DriveAccess::edit, "Give Ana Can edit on Studio?",
       "Ana goes from Can manage to Can edit: open, save, rename and delete files.", "Give Ana Can edit", true},
      {DriveAccess::view, DriveAccess::edit, "Give Ana Can edit on Studio?",
       "Ana goes from Can view to Can edit: open, save, rename and delete files.", "Give Ana Can edit", false},
      {DriveAccess::edit, DriveAccess::view, "Give Ana Can view on Studio?",
       "Ana goes from Can edit to Can view: open and download, never change anything.", "Give Ana Can view", true},
      {DriveAccess::edit, DriveAccess::edit, "Give Ana Can edit on Studio?",
       "Ana goes from Can edit to Can edit: open, save, rename and delete files.", "Give Ana Can edit", false},
  };
  for (const auto& c : cases) {
    // The name is passed with stray spaces on purpose to show which lines shorten it. Title, body,
    // verb and "notified" use "Ana"; "who" repeats the whole string exactly as given, spaces
    // included.
    expectSame(SettingsConfirm::changeAccess("  Ana  Lee", "Studio", c.from, c.to),
               {.title = c.title, .body = c.body, .verb = c.verb, .destructive = c.destructive,
                .who = "  Ana  Lee, on Studio only. Other drives don\u2019t change.",
                .notified = "Ana isn\u2019t sent an email or message.",
                .undo = "You can change it back here any time."},
               c.body);
  }
}

TEST(SettingsConfirmBuilders, ChangeWhoCanOpen) {
  // A list of two is written out in full, "Ana, Bo". The list of five below shows the first two
  // and counts the rest, 5 - 2, as "Ana, Bo and 3 more".
  const std::vector<std::string> two = {"Ana", "Bo"};
  const std::vector<std::string> five = {"Ana", "Bo", "Cy", "Di", "Ed"};
  // The undo line depends on the direction alone: a switch to onlyAdded offers the way back to
  // everyone, and the reverse. The name lists have no effect on it.
  const std::string toAdded = "Switch back to Everyone on the team any time, and their access returns.";
  const std::string toEveryone = "Switch back to Only people I add any time.";
  const struct {
    WhoCanOpen to;
    // Each direction reads one list: onlyAdded reads "losing", everyone reads "gaining". The first
    // and fourth cases fill just the other list with five names, and the wording stays general,
    // which shows that the wrong list is ignored.
    std::vector<std::string> losing, gaining;
    std::string body;
    // Follows the direction, not the lists: onlyAdded is destructive even when nobody is named as
    // losing access, and everyone is not.
    bool destructive;
    std::string who, undo;
  } cases[] = {
      {WhoCanOpen::onlyAdded, {}, five,
       "Everyone who opens Studio through Everyone on the team loses access. You, Owners and Admins keep Can manage. "
       "Guests are not affected.",
       true, "Everyone on the team who isn\u2019t added on Studio.", toAdded},
      {WhoCanOpen::onlyAdded, two, {},
       "2 people will lose access to Studio: Ana, Bo. You, Rui and Mia and the Owner keep Can manage. Guests are not "
       "affected.",
       true, "Ana, Bo.", toAdded},
      {WhoCanOpen::onlyAdded, five, {},
       "5 people will lose access to Studio: Ana, Bo and 3 more. You, Rui and Mia and the Owner keep Can manage. "
       "Guests are not affected.",
       true, "Ana, Bo and 3 more.", toAdded},
      {WhoCanOpen::everyone, five, {},
       "Everyone on the team gets Can edit on Studio. People who were added with Can view keep Can view.", false,
       "Everyone on the team who isn\u2019t added on Studio yet.", toEveryone},
      {WhoCanOpen::everyone, {}, {"Ana"},
       "1 person gets Can edit on Studio: Ana. People who were added keep the level they were given.", false, "Ana.",
       toEveryone},
      {WhoCanOpen::everyone, {}, two,
       "2 people get Can edit on Studio: Ana, Bo. People who were added keep the level they were given.", false,
       "Ana, Bo.", toEveryone},
      {WhoCanOpen::everyone, {}, five,
       "5 people get Can edit on Studio: Ana, Bo and 3 more. People who were added keep the level they were given.",
       false, "Ana, Bo and 3 more.", toEveryone},
  };
  for (const auto& c : cases) {
    // "Rui and Mia" is the text for who keeps Can manage. It appears only when the "losing" list
    // has names; with that list empty the body says "You, Owners and Admins" instead, and a switch
    // to everyone does not mention it at all.
    expectSame(SettingsConfirm::changeWhoCanOpen("Studio", c.to, c.losing, "Rui and Mia", c.gaining),
               {.title = "Change who can open Studio?", .body = c.body, .verb = "Change",
                .destructive = c.destructive, .who = c.who, .notified = kNobody, .undo = c.undo},
               c.body);
  }
}

TEST(SettingsConfirmBuilders, SuspendAndUndo) {
  // Title and "who" take the full name, the other lines the first name. "destructive" is left out,
  // in line with a body that says nothing is removed and an undo line that gives everything back.
  expectSame(SettingsConfirm::suspend("Ana Lee"),
             {.title = "Suspend Ana Lee?",
              .body = "Ana can\u2019t open any of the team\u2019s drives until you undo it. Nothing is removed.",
              .verb = "Suspend Ana",
              .who = "Ana Lee, on every drive, not only this one.",
              .notified = "Ana isn\u2019t sent an email or message.",
              .undo = "Undo suspend, in this list, gives everything back at once."});
  // The mirror of suspend, and likewise not marked destructive. The body repeats the first name
  // where a pronoun could stand, so the wording assumes nothing about the person.
  expectSame(SettingsConfirm::undoSuspend("Ana Lee"),
             {.title = "Undo suspending Ana Lee?",
              .body = "Ana can open every drive Ana had before, at the same levels, as soon as Ana\u2019s device "
                      "checks in.",
              .verb = "Undo suspend",
              .who = "Ana Lee, on every drive.",
              .notified = "Ana isn\u2019t sent an email or message.",
              .undo = "You can suspend Ana again any time."});
  // A name of no piece is used whole.
  EXPECT_EQ(SettingsConfirm::suspend("").verb, "Suspend ");
  // An empty name gets no substitute word here, so the sentence starts with the space that would
  // follow the name.
  EXPECT_EQ(SettingsConfirm::suspend("").notified, std::string(" isn\u2019t sent an email or message."));
}

TEST(SettingsConfirmBuilders, RemoveFromDrive) {
  const struct {
    // True when the person still opens the drive as part of the team after the personal grant is
    // gone. Only the body changes with it; title, verb, "destructive" and undo are the same, so
    // the body alone tells the reader whether access really ends.
    bool keeps;
    std::string body;
  } cases[] = {
      {true, "The access you gave Ana here goes. Ana still opens Studio at Can edit, as part of the team, until "
             "it\u2019s Only people I add."},
      {false, "Ana loses access now, and new saves from Ana\u2019s devices are refused. Saves already uploading will "
              "finish."},
  };
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::removeFromDrive("Ana Lee", "Studio", c.keeps),
               {.title = "Remove Ana from Studio?", .body = c.body, .verb = "Remove Ana", .destructive = true,
                .who = "Ana Lee, on Studio only. Other drives don\u2019t change.",
                .notified = "Ana isn\u2019t sent an email or message.",
                .undo = "You can add Ana back from Access any time."});
  }
}

// Runs each test with the process in Berlin time, because the expected texts hold local clock
// times and dates that would differ on a machine in another zone. TZ belongs to the whole process,
// so it is put back after each test to keep later ones unaffected.
class WithBerlinTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer refers to the environment's own storage, which the setenv below may change or
    // free, so the value is copied into a string first.
    const char* old = getenv("TZ");
    kept_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    // Makes the C library read TZ again. Without it, functions such as localtime_r may go on using
    // the zone they loaded earlier.
    tzset();
  }
  void TearDown() override {
    // A variable that was unset must be unset again, not set to an empty string, since the C
    // library treats an empty TZ differently from a missing one.
    if (kept_) {
      setenv("TZ", kept_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Needed after the restore as well, or the library could keep Berlin time for the tests that
    // follow.
    tzset();
  }
  // Empty when TZ was not set before the test, which is different from holding an empty string.
  std::optional<std::string> kept_;
};

// 2026-03-02 14:05 in Berlin, and the dates a list shows against it.
constexpr int64_t kNow = int64_t{1772456700} * 1000;
// In milliseconds, like kNow. The 64-bit type matters: 30 * 24 * kHour is 2,592,000,000, more than
// a 32-bit int can hold.
constexpr int64_t kHour = int64_t{3600} * 1000;

TEST_F(WithBerlinTime, GuestEndLine) {
  const struct {
    // The distance from now picks the form. Two hours on is the same day and gives a time, 14:05 +
    // 2 h = "4:05 PM"; a day back gives "Yesterday"; 30 days on from 2 March gives the date "Apr
    // 1". Each line starts with a space because addPeople puts it straight after the sentence on
    // access.
    int64_t ends;
    std::string line;
  } cases[] = {{kNow + 2 * kHour, " Guests\u2019 access ends 4:05 PM."},
               {kNow - 24 * kHour, " Guests\u2019 access ends Yesterday."},
               {kNow + 30 * 24 * kHour, " Guests\u2019 access ends Apr 1."}};
  for (const auto& c : cases) EXPECT_EQ(SettingsConfirm::guestEndLine(c.ends, kNow), c.line);
}

TEST_F(WithBerlinTime, AddPeople) {
  const std::string undo = "You can remove anyone you add from Access any time.";
  // Starts with a space so that it can follow either "They get", for one person, or "Each gets",
  // for more.
  const std::string canEdit = " Can edit on Studio: open, save, rename and delete files.";
  const struct {
    // The number of names selects the wording. One name stands alone, two are joined with "and",
    // and from three on the title has only the count while "who" lists the first two and the rest
    // as a number, so 3 names end in "and 1 more".
    std::vector<std::string> names;
    // Decides whether guests are mentioned at all. The last case passes an end time with no guest
    // among the names, and the body must leave the end time out. With a guest and no end time, the
    // body says so in words.
    bool anyGuest;
    std::optional<int64_t> ends;
    std::string title, body, verb, who;
  } cases[] = {
      {{"Ana Lee"}, false, std::nullopt, "Add Ana Lee to Studio?", "They get" + canEdit, "Add",
       "Ana Lee, on Studio only."},
      {{"Ana Lee", "Bo"}, true, std::nullopt, "Add Ana Lee and Bo to Studio?",
       "Each gets" + canEdit + " Guests have no end date.", "Add 2 people", "Ana Lee and Bo, on Studio only."},
      {{"Ana", "Bo", "Cy"}, true, kNow + 30 * 24 * kHour, "Add 3 people to Studio?",
       "Each gets" + canEdit + " Guests\u2019 access ends Apr 1.", "Add 3 people",
       "Ana, Bo and 1 more, on Studio only."},
      {{"Ana", "Bo", "Cy", "Di", "Ed"}, false, kNow, "Add 5 people to Studio?", "Each gets" + canEdit, "Add 5 people",
       "Ana, Bo and 3 more, on Studio only."},
  };
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::addPeople(c.names, "Studio", DriveAccess::edit, c.anyGuest, c.ends, kNow),
               {.title = c.title, .body = c.body, .verb = c.verb, .who = c.who, .notified = kNobody, .undo = undo},
               c.title);
  }
}

TEST(SettingsConfirmBuilders, TurnOffLink) {
  using P = LinkToTurnOff::Person;
  const struct {
    // Each person has an address and perhaps a name. "who" shows the name if there is one and the
    // address otherwise, then counts everyone past the second. An empty list means the link is not
    // tied to named people, so "who" becomes anyone who has it.
    std::vector<P> people;
    // Changes the body only. It is separate from the people list: the third case lists three
    // people and still has nobody with the page open.
    std::optional<std::string> openNow;
    std::string body, who;
  } cases[] = {
      {{}, std::nullopt, "Nobody can open it after this.", "Anyone who has the link."},
      {{P{"bo@example.com", std::nullopt}}, std::string("Bo"),
       "Bo has it open now. They can\u2019t open it again, and the page they have open stops within a few minutes.",
       "bo@example.com."},
      {{P{"a@example.com", std::string("Ana")}, P{"b@example.com", std::nullopt},
        P{"c@example.com", std::string("Cy")}},
       std::nullopt, "Nobody can open it after this.", "Ana, b@example.com and 1 more."},
  };
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::turnOffLink({"Cut 3.mov", c.people, c.openNow}),
               {.title = "Turn off the link to Cut 3.mov?", .body = c.body, .verb = "Turn off link",
                .cancel = "Keep it on", .destructive = true, .who = c.who, .notified = kNobody,
                .undo = "You can turn it back on later, at the same address."},
               c.who);
  }
}

TEST(SettingsConfirmBuilders, ChangeRole) {
  // The whole body for a guest who becomes a Member. For a current role of exactly "admin" one
  // more sentence about what stops is added after it.
  const std::string member = "Ana becomes a Member: opens every drive set to Everyone on the team, and the drives Ana "
                             "is added to.";
  const struct {
    std::string current, role, title, body, verb;
    // True for admin to member and for member to guest, the two steps down in the table. Role
    // words are matched in lower case, so pass "admin" and not "Admin" to get the Admin wording.
    bool destructive;
  } cases[] = {
      {"member", "admin", "Make Ana Lee an Admin?",
       "Ana becomes an Admin of Acme: manages every drive, adds and removes people, and changes what Members and "
       "Guests open.",
       "Make Ana an Admin", false},
      {"admin", "member", "Make Ana Lee a Member?", member + " Ana stops managing people and drives.",
       "Make Ana a Member", true},
      {"guest", "member", "Make Ana Lee a Member?", member, "Make Ana a Member", false},
      {"member", "guest", "Make Ana Lee a Guest?",
       "Ana becomes a Guest: opens only the drives Ana is added to, until an end date. Drives set to Everyone on the "
       "team close to Ana now.",
       "Make Ana a Guest", true},
      // Roles compare as written: a capitalised one is no admin, though its title reads the same.
      {"Admin", "member", "Make Ana Lee a Member?", member, "Make Ana a Member", false},
      {"guest", "Admin", "Make Ana Lee a Admin?",
       "Ana becomes a Guest: opens only the drives Ana is added to, until an end date. Drives set to Everyone on the "
       "team close to Ana now.",
       "Make Ana a Admin", false},
  };
  for (const auto& c : cases) {
    expectSame(SettingsConfirm::changeRole("Ana Lee", "Acme", c.current, c.role),
               {.title = c.title, .body = c.body, .verb = c.verb, .destructive = c.destructive,
                .who = "Ana Lee only.", .notified = "Ana isn\u2019t sent an email or message.",
                .undo = "You can change Ana\u2019s role back here any time."},
               c.current + " to " + c.role);
  }
}

TEST(SettingsConfirmBuilders, RemoveFromTeam) {
  // Builds the expected body around the one part that varies. The piece passed in brings its own
  // leading space, so an empty one leaves a single space between the neighbouring sentences.
  const auto body = [](const std::string& links) {
    return "Ana loses every drive in Acme at once, and Ana\u2019s devices are signed out of Acme. Ana can\u2019t open "
           "anything saved after this." +
           links + " Files already on Ana\u2019s devices stay there.";
  };
  const struct {
    // With 0 the link sentence disappears and "who" shrinks to the person alone. With 1 or more,
    // the people who open those links are affected too and are named in "who". The noun changes
    // between "1 link" and "3 links".
    int64_t links;
    std::string body, who;
  } cases[] = {
      {0, body(""), "Ana Lee only."},
      {1, body(" The 1 link Ana made stop working."), "Ana Lee, and anyone who opens a link Ana made."},
      {3, body(" The 3 links Ana made stop working."), "Ana Lee, and anyone who opens a link Ana made."},
  };
  for (const auto& c : cases) {
    // "typeName" expects the full name, while the verb and the cancel text use just the first
    // name.
    expectSame(SettingsConfirm::removeFromTeam("Ana Lee", "Acme", c.links),
               {.title = "Remove Ana Lee from Acme?", .body = c.body, .verb = "Remove Ana", .cancel = "Keep Ana",
                .typeName = "Ana Lee", .destructive = true, .who = c.who,
                .notified = "Ana isn\u2019t sent an email or message. Ana\u2019s PELK DRIVE app says access was "
                            "removed the next time it connects.",
                .undo = "You can invite Ana again any time. Drives and links don\u2019t come back on their own."},
               std::to_string(c.links));
  }
}

TEST(SettingsConfirmBuilders, TransferOwnership) {
  // Marked destructive because the current Owner cannot reverse it: the undo line leaves that to
  // the new one. The verb announces a fresh sign-in instead of naming the transfer alone.
  expectSame(SettingsConfirm::transferOwnership("Ana Lee", "Acme"),
             {.title = "Make Ana Lee the Owner of Acme?",
              .body = "Ana runs billing, the team\u2019s link rules and who is an Admin. You become an Admin. There is "
                      "one Owner at a time.",
              .verb = "Sign in again to transfer",
              .destructive = true,
              .who = "You and Ana Lee.",
              .notified = "Ana isn\u2019t sent an email or message.",
              .undo = "Only Ana, as the new Owner, can hand it back."});
}

}  // namespace
}  // namespace pelk::app::views
