// What a person sees across the handle's retention operations together: a delete lands in the
// trash, a restore brings it back and makes older handles' deletes stale, a rename over a file
// keeps the replaced content as a version that can be made current again, and a retained item
// leaves only when its window has ended and its bytes are on the backend.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/trash_test_support.h"

namespace pelk::retain::test {
namespace {

using Outcome = Change::Outcome;

// `opened_ms` stays 0 unless a test passes the time its handle opened; only the test about an
// older handle depends on it.
Actor by(const std::string& label, int64_t opened_ms = 0) {
  Actor a;
  a.label = label;
  a.opened_ms = opened_ms;
  return a;
}

class RetentionFlow : public TrashDrive {};

// One file goes through delete, restore, a refused delete and an accepted delete. The two later
// deletes differ only in the opening time they carry.
TEST_F(RetentionFlow, ADeleteIsListedRestoredAndAnOlderHandleCannotDeleteItAgain) {
  int64_t f = file(docs, "Budget.docx", 10);
  block(f, 1, 10);
  // Taken before the delete and the restore, so that reusing it further down plays a handle that
  // has been open all along.
  int64_t opened = clock.now();

  auto gone = ix.remove_retaining(f, false, by("Studio Mac", opened));
  ASSERT_TRUE(gone.ok()) << gone.error().display();
  EXPECT_EQ(gone->outcome, Outcome::Retained);
  auto trash = ix.retained("/").value();
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0].id, f);
  EXPECT_EQ(trash[0].path, "/Docs/Budget.docx");
  EXPECT_EQ(trash[0].reason, RetainReason::Deleted);
  EXPECT_EQ(trash[0].actor, "Studio Mac");
  // A retained item is charged its size plus a fixed allowance for its row, so a 10-byte file
  // holds 10 + kRowAllowance. With a single item in the trash the total must be the same number.
  EXPECT_EQ(trash[0].holds, 10 + kRowAllowance);
  EXPECT_EQ(ix.retained_bytes().value(), 10 + kRowAllowance);

  // Moves the clock 1000 ms on, so the restore is strictly later than `opened`.
  clock.advance(1000);
  auto back = ix.restore(f, "Office Mac").value();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->path, "/Docs/Budget.docx");
  // Nothing had taken the name in the meantime, so the restore displaced no other file.
  EXPECT_FALSE(back->replaced.has_value());
  EXPECT_TRUE(ix.retained("/").value().empty());

  // The handle opened before the restore meant the file as it was before it.
  std::string before = state();
  auto stale = ix.remove_retaining(f, false, by("Studio Mac", opened));
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().display(),
            "\"/Docs/Budget.docx\": restored after the deleting handle opened; that delete was meant for the file "
            "before the restore");
  // A refusal must leave no trace: the state captured before the call has to match the state after
  // it.
  EXPECT_EQ(state(), before);

  clock.advance(1000);
  // This handle opens 1000 ms after the restore, so its delete means the restored file and goes
  // through.
  auto again = ix.remove_retaining(f, false, by("Studio Mac", clock.now()));
  ASSERT_TRUE(again.ok()) << again.error().display();
  EXPECT_EQ(again->outcome, Outcome::Retained);
}

// The two rows trade places: first `fresh` is current and `old` retained, then the other way
// round. Neither row is copied or removed, so the list keeps two entries throughout.
TEST_F(RetentionFlow, ARenameOverAFileKeepsAVersionThatCanBeMadeCurrentAgain) {
  int64_t old = file(docs, "Budget.docx", 10);
  clock.advance(1000);
  int64_t fresh = file(docs, "Budget.tmp", 20);
  clock.advance(1000);

  auto moved = ix.rename_retaining(fresh, docs, "Budget.docx", by("Studio Mac"));
  ASSERT_TRUE(moved.ok()) << moved.error().display();
  // The rename answers the id of the file it pushed out of the name, which is the id a later
  // restore needs.
  EXPECT_EQ(moved->retained, old);
  auto versions = ix.versions("/Docs/Budget.docx").value();
  ASSERT_TRUE(versions.has_value());
  ASSERT_EQ(versions->size(), 2u);
  // The current row comes first in the list, followed by the retained one.
  EXPECT_EQ((*versions)[0].id, fresh);
  EXPECT_TRUE((*versions)[0].current);
  EXPECT_EQ((*versions)[1].id, old);
  EXPECT_EQ((*versions)[1].size, 10);
  EXPECT_EQ((*versions)[1].actor, "Studio Mac");

  auto current = ix.restore_as_current(old, "Office Mac").value();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->path, "/Docs/Budget.docx");
  EXPECT_EQ(current->replaced, std::optional<int64_t>(fresh));
  versions = ix.versions("/Docs/Budget.docx").value();
  ASSERT_EQ(versions->size(), 2u);
  EXPECT_EQ((*versions)[0].id, old);
  EXPECT_EQ((*versions)[1].id, fresh);
  // The label on a retained version names who displaced it: the rename put "Studio Mac" on `old`,
  // and the restore puts "Office Mac" on `fresh`.
  EXPECT_EQ((*versions)[1].actor, "Office Mac");
  EXPECT_EQ(int_of(c, "SELECT reason FROM retained WHERE id = " + str(fresh)),
            static_cast<int64_t>(RetainReason::RestoredOver));
  // Both rows were one file throughout: its identity stays.
  EXPECT_EQ(text_of(c, "SELECT public_id FROM files WHERE id = " + str(old)),
            text_of(c, "SELECT public_id FROM files WHERE id = " + str(fresh)));
}

// Expiry needs both conditions, so the test meets them one at a time: too early, then due but
// unshipped, then due and shipped.
TEST_F(RetentionFlow, ADeletedFileLeavesOnlyOnceItsWindowEndedAndItsBytesAreShipped) {
  int64_t f = file(docs, "Budget.docx", 10);
  block(f, 1, 10);
  ASSERT_TRUE(ix.remove_retaining(f, false, by("Studio Mac")).ok());
  int64_t expires = int_of(c, "SELECT expires FROM retained WHERE id = " + str(f));
  // The clock counts milliseconds while `expires` is in seconds, hence the division before the
  // window is added.
  EXPECT_EQ(expires, clock.now() / 1000 + static_cast<int64_t>(retain_window_secs()));

  // One second before the end the item appears in neither list, because `held` names only items
  // that are due but cannot leave.
  auto early = ix.expire_retained(expires - 1, std::nullopt).value();
  EXPECT_TRUE(early.expired.empty());
  EXPECT_TRUE(early.held.empty());

  // The end is inclusive: at exactly `expires` the item is due, and only its bytes keep it.
  auto unshipped = ix.expire_retained(expires, std::nullopt).value();
  ASSERT_EQ(unshipped.held.size(), 1u);
  EXPECT_EQ(unshipped.held[0].path, "/Docs/Budget.docx");
  EXPECT_EQ(unshipped.held[0].reason, "some of its bytes are not on the backend yet");
  EXPECT_EQ(ix.retained("/").value().size(), 1u);

  // Gives the file's block a location on the backend; together with the cleared `dirty_seq` below
  // it makes the content count as shipped. The next call uses the same time as the last one, so
  // only this change can explain the different answer.
  exec(c, "INSERT INTO locations (hash, okey, offset, sealed_len) VALUES (" + hash(1) + ", 'c/0/p" +
              std::string(64, 'a') + "', 0, 38)");
  exec(c, "UPDATE objects SET dirty_seq = NULL");
  auto shipped = ix.expire_retained(expires, std::nullopt).value();
  EXPECT_EQ(shipped.expired, std::vector<std::string>{"/Docs/Budget.docx"});
  EXPECT_TRUE(ix.retained("/").value().empty());
  // Expiry removes the `files` row as well as the trash entry, and the bytes charged for it drop
  // to zero.
  EXPECT_EQ(int_of(c, "SELECT COUNT(*) FROM files WHERE id = " + str(f)), 0);
  EXPECT_EQ(ix.retained_bytes().value(), 0u);
}

}  // namespace
}  // namespace pelk::retain::test
