// What the person reads of each answer to creating a drive.
#include <gtest/gtest.h>

#include "app/account/drive_creation.h"

namespace pelk::app::account {
namespace {

// The rows take each branch of read and, for 201 and 400, also the bodies that match the status
// but lack a usable field and so end in the generic sentences.
TEST(DriveCreation, EveryAnswer) {
  const std::string generic = "Plans could not be created. Nothing changed. Try again.";
  const std::string genericNote = "Plans could not be created. Nothing changed.";
  // The expected value is a reply itself, so its braces follow the field order id, sheet, note.
  // The first row also carries a code, which must not matter once the id is found.
  const struct {
    long status;
    std::string body;
    DriveCreationReply want;
  } cases[] = {
      {201, R"({"id":"drive-1","code":"x"})", {std::string("drive-1"), "", ""}},
      {201, R"({"code":"x"})", {std::nullopt, generic, genericNote}},
      {201, R"({"id":7})", {std::nullopt, generic, genericNote}},
      {400, R"({"code":"name_not_windows_safe","error":"Windows can't open it."})",
       {std::nullopt, "Plans wasn\u2019t created. Windows can't open it. Nothing changed.",
        "Plans wasn\u2019t created. Windows can't open it."}},
      {400, R"({"code":"name_not_windows_safe"})", {std::nullopt, generic, genericNote}},
      {400, R"({"code":"other","error":"No."})", {std::nullopt, generic, genericNote}},
      {403, "{}",
       {std::nullopt, "Only the Owner and Admins of Team make drives. Nothing changed.",
        "Plans wasn\u2019t created: only the Owner and Admins make drives."}},
      {409, "{}",
       {std::nullopt, "Team already has a drive called Plans. Pick another name. Nothing changed.",
        "Plans wasn\u2019t created: the name is taken."}},
      {500, "{}", {std::nullopt, generic, genericNote}},
  };
  for (const auto& c : cases) {
    // The drive and organisation names differ, so swapping the two arguments would show up in the
    // 403 and 409 rows.
    const DriveCreationReply got = DriveCreationReply::read(c.status, c.body, "Plans", "Team");
    // The rows share these lines, so status and body are streamed to tell which one failed.
    EXPECT_EQ(got.id, c.want.id) << c.status << c.body;
    EXPECT_EQ(got.sheet, c.want.sheet) << c.status << c.body;
    EXPECT_EQ(got.note, c.want.note) << c.status << c.body;
  }
  EXPECT_EQ(createdSentence("Plans"), "Created Plans. It appears in a moment.");
}

}  // namespace
}  // namespace pelk::app::account
