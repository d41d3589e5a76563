// The namespace questions through the dispatcher on a real drive: metadata, listings and their
// pages, tree pages, search, lookup by name, the change journal's long poll and the files here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daemon/service/testing/served_drive.h"
#include "daemon/service/read/tree/item_flags.h"
#include "daemon/service/read/tree/routines.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::tree {
namespace {

using testing::BodyOf;

// gtest builds a new fixture for each test, so each starts with its own ServedDrive and nothing
// made by one test shows up in another.
class TreeQuestions : public ::testing::Test {
 protected:
  // Changes rows directly for states the drive helpers do not set up. The lock is dropped on
  // return, before the test asks an operation that takes it too. A failed ASSERT here leaves only
  // this helper, and the calling test carries on.
  void sql(const std::string& statement) {
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    auto ran = d.ix().conn().run(statement);
    ASSERT_TRUE(ran.ok()) << statement;
  }
  // The ITEM records after a u32 count, with what came before the count skipped.
  static std::vector<wire::Item> items(const wire::Bytes& reply, size_t skip, bool parents = false,
                                       std::vector<uint64_t>* parent_of = nullptr) {
    // skip is the number of bytes ahead of the count: 0 for op 3, 1 for the pages that lead with a
    // more byte. With parents set, a u64 parent id precedes each record and is read even when
    // parent_of is null, or the next record would be read from the wrong place.
    wire::Body in(reply);
    for (size_t i = 0; i < skip; ++i) (void)in.u8();
    uint32_t n = in.u32().value();
    std::vector<wire::Item> out;
    for (uint32_t i = 0; i < n; ++i) {
      if (parents) {
        uint64_t p = in.u64().value();
        if (parent_of) parent_of->push_back(p);
      }
      out.push_back(wire::read_item(in).value());
    }
    // Nothing may follow the last record, so a count that is too low fails here.
    EXPECT_EQ(in.left(), 0u);
    return out;
  }
  static std::vector<std::string> names(const std::vector<wire::Item>& items) {
    std::vector<std::string> out;
    for (const wire::Item& i : items) out.push_back(i.name);
    return out;
  }

  testing::ServedDrive d;
};

TEST_F(TreeQuestions, MetadataOfFoldersFilesAndMissingIds) {
  int64_t docs = d.folder(0, "Docs");
  int64_t report = d.file(docs, "Report.pdf");
  int64_t film = d.file(docs, "Film.mov");
  sql("UPDATE files SET size = 1000, local_bytes = 1000, mtime = 1700 WHERE id = " + std::to_string(report));
  sql("UPDATE files SET size = 5000 WHERE id = " + std::to_string(film));
  // Another device has sent 1200 of the film's 5000 bytes, which leaves the 3800 owed bytes
  // checked below.
  sql("INSERT INTO remote_uploads (file_id, device, sent, heard_ms, progress_ms, started_ms) VALUES (" +
      std::to_string(film) + ", 'mac-b', 1200, 1, 1, 1)");
  // Two holds on one file are combined: 0x01 and 0x04 read back as open modes 0x05.
  d.opens->hold(report, 0x01);
  d.opens->hold(report, 0x04);

  // Reads a whole reply, the metadata record and then one more u64, and checks that nothing is
  // left over, so a change in the layout fails for folders and files alike.
  auto meta_of = [&](int64_t id) {
    auto r = d.ask(2, BodyOf{}.u64(static_cast<uint64_t>(id)));
    EXPECT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
    wire::Body in(*r);
    wire::Metadata m = wire::read_metadata(in).value();
    EXPECT_EQ(in.u64().value(), 0u);  // adopted-at: nothing here came from another Mac
    EXPECT_EQ(in.left(), 0u);
    return m;
  };
  wire::Metadata folder = meta_of(docs);
  EXPECT_EQ(folder.flags, 0x01);
  EXPECT_EQ(folder.content_version, 0u);
  EXPECT_EQ(folder.name, "Docs");

  wire::Metadata whole = meta_of(report);
  EXPECT_EQ(whole.size, 1000u);
  EXPECT_EQ(whole.flags, kHereFlag);
  EXPECT_EQ(whole.parent, static_cast<uint64_t>(docs));
  EXPECT_EQ(whole.modified, 1700u);
  EXPECT_EQ(whole.held_bytes, 1000u);
  EXPECT_EQ(whole.open_modes, 0x05);

  // Only the elsewhere bit is compared, so this check does not depend on which other flags the
  // film has.
  wire::Metadata uploading = meta_of(film);
  EXPECT_EQ(uploading.flags & kElsewhereFlag, kElsewhereFlag);
  EXPECT_EQ(uploading.owed_bytes, 3800u);

  // An unknown id answers an error that names it, not an empty record.
  auto missing = d.ask(2, BodyOf{}.u64(424242));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(wire::kind_of(missing.error()), 0xF7);
  EXPECT_EQ(wire::text_of(missing.error()), "no item 424242");
  // Four bytes cannot hold the eight-byte id, so the body is refused before any lookup.
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(2, BodyOf{}.u32(1))), "short body");
}

TEST_F(TreeQuestions, ItemFlagsFollowPinsResidencyAndUploads) {
  // Each row sets the stored columns and the flags they must give. The here flag needs a size
  // above zero and all of it local: 100 of 100 has it, while 40 of 100 and 0 of 0 do not.
  // pinned-pending and pinned-failed have the same numbers, and only the pin_failures row tells
  // them apart.
  struct Case {
    const char* name;
    int64_t size, local;
    bool pinned;
    const char* failure;
    int64_t owed;
    uint8_t flags;
  } cases[] = {
      {"online", 100, 0, false, nullptr, 0, 0},
      {"partly", 100, 40, false, nullptr, 0, 0},
      {"whole", 100, 100, false, nullptr, 0, kHereFlag},
      {"empty", 0, 0, false, nullptr, 0, 0},
      {"empty-pinned", 0, 0, true, nullptr, 0, kPinnedFlag},
      {"pinned-complete", 100, 100, true, nullptr, 0, kPinnedFlag | kHereFlag},
      {"pinned-pending", 100, 10, true, nullptr, 0, kPinnedFlag},
      {"pinned-failed", 100, 10, true, "no room", 0, kPinnedFlag | kPinFailedFlag},
      {"owed", 100, 100, false, nullptr, 60, kHereFlag | kOwedFlag},
  };
  for (const Case& c : cases) {
    // Files of earlier cases stay in the root, so case names must differ even when letter case is
    // ignored, or the lookup below could find the wrong one.
    int64_t id = d.file(0, c.name);
    sql("UPDATE files SET size = " + std::to_string(c.size) + ", local_bytes = " + std::to_string(c.local) +
        ", pinned = " + (c.pinned ? "1" : "0") + ", owed_bytes = " + std::to_string(c.owed) +
        " WHERE id = " + std::to_string(id));
    if (c.failure) {
      sql("INSERT INTO pin_failures (file_id, at, reason, stalled_at) VALUES (" + std::to_string(id) + ", 1, '" + c.failure + "', 1)");
    }
    // Looked up by name with another case: the folded key finds it.
    std::string upper = c.name;
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // plain char may hold.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    auto r = d.ask(32, BodyOf{}.u64(0).text(upper));
    ASSERT_TRUE(r.ok()) << c.name << ": " << testing::ServedDrive::error_of(r);
    wire::Body in(*r);
    // The first byte says whether the name was found: 1 is followed by the item, and 0 stands
    // alone, as the lookup of "nothing" shows.
    ASSERT_EQ(in.u8().value(), 1) << c.name;
    wire::Item item = wire::read_item(in).value();
    EXPECT_EQ(item.id, static_cast<uint64_t>(id));
    EXPECT_EQ(item.name, c.name);
    EXPECT_EQ(item.flags, c.flags) << c.name;
  }
  auto none = d.ask(32, BodyOf{}.u64(0).text("nothing"));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, wire::Bytes{0});
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(32, BodyOf{}.u64(0).u8(0))), "short body");
  // A lone 0xff byte cannot occur in UTF-8, so the name is refused instead of being reported as
  // not found.
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(32, BodyOf{}.u64(0).text("\xff"))), "not utf-8");
}

TEST_F(TreeQuestions, AWholeListingIsByNameAndABrowsedOneReachesTheWarmHeadsWorkerOnlyWhenAsked) {
  int64_t docs = d.folder(0, "Docs");
  for (const char* n : {"b", "a", "c"}) d.file(docs, n);
  int64_t inner = d.folder(docs, "Inner");
  // Listed names come back shorter than this one. Dropping just the last byte would leave half of
  // the two-byte character, so both its bytes go and 254 x's remain.
  std::string long_name = std::string(254, 'x') + "\xc3\xa9";  // 256 bytes; a cut keeps whole characters
  d.file(docs, long_name);

  // Before any worker is installed a browsed listing hands nothing anywhere.
  ASSERT_TRUE(d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(1)).ok());
  std::vector<int64_t> sent;
  // Captured by reference, so the test can later make the installed worker answer false, which is
  // how a listing learns that it is gone.
  bool worker_alive = true;
  ASSERT_TRUE(d.drive().warm_heads.install([&](int64_t f) {
    sent.push_back(f);
    return worker_alive;
  }));
  // A second install is refused and the first worker stays in place, as its growing sent list
  // shows further down.
  EXPECT_FALSE(d.drive().warm_heads.install([](int64_t) { return true; }));

  // Leaving out the trailing browsed byte means the same as sending 0: equal replies, and nothing
  // handed to the worker.
  auto plain = d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(docs)));
  auto not_browsed = d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(0));
  ASSERT_TRUE(plain.ok() && not_browsed.ok());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(*plain, *not_browsed);
  std::vector<wire::Item> listed = items(*plain, 0);
  // Order is by byte value, so the capital in Inner (0x49) comes before a (0x61). With case
  // ignored, Inner would fall between c and the long name. Folders are not grouped apart from
  // files.
  EXPECT_EQ(names(listed), (std::vector<std::string>{"Inner", "a", "b", "c", std::string(254, 'x')}));
  EXPECT_EQ(listed[0].flags, kFolderFlag);
  EXPECT_EQ(listed[0].id, static_cast<uint64_t>(inner));

  ASSERT_TRUE(d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(1)).ok());
  EXPECT_EQ(sent, std::vector<int64_t>{docs});
  // With the worker gone the listing still answers the same bytes, and the only trace is one log
  // line.
  worker_alive = false;
  auto after_gone = d.ask(3, BodyOf{}.u64(static_cast<uint64_t>(docs)).u8(1));
  ASSERT_TRUE(after_gone.ok());
  EXPECT_EQ(*after_gone, *plain);
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: warm-heads: folder " + std::to_string(docs) +
                        " was browsed but the warm-heads thread is gone, so its clips stay cold"),
            1u);
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(3, BodyOf{}.u32(0))), "short body");
}

TEST_F(TreeQuestions, AFolderListedWholeThatOutgrowsAFrameAnswersTheFrameCapError) {
  int64_t big = d.folder(0, "Big");
  // Counting from 100 to 139 keeps each name at eight bytes, which the size below relies on.
  for (int i = 0; i < 40; ++i) d.file(big, "file-" + std::to_string(100 + i));  // 8-byte names
  // The count takes 4 bytes and each record 35 plus its name: 4 + 40 * 43 = 1724. A cap of 1724 is
  // accepted and 1723 refused, so the limit is inclusive.
  const size_t whole = 4 + 40 * (35 + 8);
  wire::Bytes body = BodyOf{}.u64(static_cast<uint64_t>(big));
  // The request is built by hand and list called directly, because the handler table leaves the
  // cap at its default.
  wire::Request r;
  r.op = 3;
  r.body = body;
  auto fits = list(d.drive(), r, whole);
  ASSERT_TRUE(fits.ok()) << testing::ServedDrive::error_of(fits);
  EXPECT_EQ(fits->size(), whole);
  auto over = list(d.drive(), r, whole - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(wire::text_of(over.error()), "reply of " + std::to_string(whole) + " bytes is over the " +
                                             std::to_string(whole - 1) + "-byte frame cap");
}

TEST_F(TreeQuestions, PagesSayMoreExactlyWhenAnotherRowExists) {
  int64_t docs = d.folder(0, "Docs");
  for (const char* n : {"a", "b", "c", "d"}) d.file(docs, n);
  // A size of 0 acts as 1. The name in after is exclusive, so after "b" the page starts at "c". A
  // size of 4 takes all four files and still says no more: the flag means another row exists, not
  // that the page is full.
  struct Case {
    uint64_t size;
    std::string after;
    std::vector<std::string> names;
    uint8_t more;
  } cases[] = {
      {0, "", {"a"}, 1},  {1, "a", {"b"}, 1}, {3, "", {"a", "b", "c"}, 1}, {4, "", {"a", "b", "c", "d"}, 0},
      {2, "b", {"c", "d"}, 0}, {9999, "", {"a", "b", "c", "d"}, 0}, {2, "d", {}, 0},
  };
  for (const Case& c : cases) {
    auto r = d.ask(25, BodyOf{}.u64(static_cast<uint64_t>(docs)).u64(c.size).text(c.after));
    ASSERT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
    EXPECT_EQ((*r)[0], c.more) << c.size << " after " << c.after;
    EXPECT_EQ(names(items(*r, 1)), c.names) << c.size << " after " << c.after;
  }
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(25, BodyOf{}.u64(static_cast<uint64_t>(docs)).u64(2))), "short body");

  // Tree pages: every live item but the root by id, each after its parent's id.
  std::vector<uint64_t> all;
  // The five items are Docs and its four files. Page 0 asks for size 0 and gets one, and the next
  // two pages get two each, so the running total goes 1, 3, 5 and the more byte 1, 1, 0.
  std::vector<uint64_t> parents;
  uint64_t after = 0;
  for (int page = 0;; ++page) {
    // Stops the loop if the more byte never clears.
    ASSERT_LT(page, 10);
    auto r = d.ask(41, BodyOf{}.u64(after).u64(page == 0 ? 0 : 2));
    ASSERT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
    std::vector<wire::Item> got = items(*r, 1, true, &parents);
    // all still holds only the earlier pages here, so 5 - all.size() is what remains. The more
    // check below needs the new ids added first.
    EXPECT_EQ(got.size(), page == 0 ? 1u : std::min<size_t>(2, 5 - all.size()));
    for (const wire::Item& i : got) all.push_back(i.id);
    EXPECT_EQ((*r)[0], all.size() < 5 ? 1 : 0) << page;
    if ((*r)[0] == 0) break;
    // The cursor is the last id received and is exclusive, so no item comes twice.
    after = all.back();
  }
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], static_cast<uint64_t>(docs));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // Docs has parent 0, the root. The files have parent 1, which is Docs as the first item made on
  // this drive.
  EXPECT_EQ(parents, (std::vector<uint64_t>{0, 1, 1, 1, 1}) ) << "parents";
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(41, BodyOf{}.u64(0).u32(1))), "short body");
}

TEST_F(TreeQuestions, SearchCarriesTheParentAndPagesByTheNextId) {
  int64_t a = d.folder(0, "A");
  int64_t b = d.folder(0, "B");
  int64_t one = d.file(a, "tax 2024.pdf");
  int64_t two = d.file(b, "tax 2025.pdf");
  d.file(b, "holiday.jpg");
  // The body is the folder to search under (0 for the whole drive), the id to continue after, the
  // limit and the text. A limit of 0 acts as 1, so one hit comes back and the leading u64 is its
  // id, the value to continue after.
  auto first = d.ask(24, BodyOf{}.u64(0).u64(0).u64(0).text("tax"));
  ASSERT_TRUE(first.ok()) << testing::ServedDrive::error_of(first);
  wire::Body in(*first);
  EXPECT_EQ(in.u64().value(), static_cast<uint64_t>(one));
  ASSERT_EQ(in.u32().value(), 1u);
  wire::SearchHit hit = wire::read_search_hit(in).value();
  // hit.modified is compared with itself, which leaves the time out of the check since its value
  // is not fixed by the test.
  EXPECT_EQ(hit, (wire::SearchHit{static_cast<uint64_t>(one), static_cast<uint64_t>(a), 0, hit.modified, 0, "tax 2024.pdf"}));

  auto rest = d.ask(24, BodyOf{}.u64(0).u64(static_cast<uint64_t>(one)).u64(5).text("tax"));
  ASSERT_TRUE(rest.ok());
  wire::Body more(*rest);
  // A next id of 0 means no further hits.
  EXPECT_EQ(more.u64().value(), 0u);
  ASSERT_EQ(more.u32().value(), 1u);
  EXPECT_EQ(wire::read_search_hit(more).value().parent, static_cast<uint64_t>(b));

  // Both tax files match the text, but only the one in B lies under the folder asked for.
  auto scoped = d.ask(24, BodyOf{}.u64(static_cast<uint64_t>(b)).u64(0).u64(10).text("tax"));
  ASSERT_TRUE(scoped.ok());
  wire::Body s(*scoped);
  (void)s.u64();
  ASSERT_EQ(s.u32().value(), 1u);
  EXPECT_EQ(wire::read_search_hit(s).value().id, static_cast<uint64_t>(two));
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(24, BodyOf{}.u64(0).u64(0).u64(1))), "short body");
}

// A place in the journal is an epoch with a seq. Tests take the current one from anchor, change
// something, and pass it to poll to see what is reported since.
class ChangesPoll : public TreeQuestions {
 protected:
  // The anchor now, from op 40 with epoch 0.
  std::pair<uint64_t, uint64_t> anchor() {
    // A 25-second wait is sent although epoch 0 must answer at once. The check for zero pauses in
    // the first test below would fail if this call waited.
    auto r = d.ask(40, BodyOf{}.u64(0).u64(0).u32(25000));
    EXPECT_TRUE(r.ok());
    wire::Body in(*r);
    EXPECT_EQ(in.u8().value(), 0);
    uint64_t epoch = in.u64().value();
    uint64_t seq = in.u64().value();
    EXPECT_EQ(in.u8().value(), 0);
    EXPECT_EQ(in.u32().value(), 0u);
    return {epoch, seq};
  }
  struct Reply {
    uint8_t reset = 0;
    uint64_t epoch = 0, seq = 0;
    std::vector<std::pair<uint64_t, bool>> changes;
  };
  Reply poll(uint64_t epoch, uint64_t seq, std::optional<uint32_t> wait) {
    BodyOf body;
    body.u64(epoch).u64(seq);
    if (wait) body.u32(*wait);
    auto r = d.ask(40, body);
    EXPECT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
    Reply out;
    // EXPECT_TRUE does not end the function, so a failed reply has to return before it is read.
    if (!r.ok()) return out;
    wire::Body in(*r);
    out.reset = in.u8().value();
    out.epoch = in.u64().value();
    out.seq = in.u64().value();
    (void)in.u8();
    uint32_t n = in.u32().value();
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t id = in.u64().value();
      bool live = in.u8().value() == 1;
      // Only a live change carries the extra u64 and the item record. A deleted one ends after its
      // live byte, so reading more would run into the next change.
      if (live) {
        (void)in.u64();
        (void)wire::read_item(in).value();
      }
      out.changes.emplace_back(id, live);
    }
    EXPECT_EQ(in.left(), 0u);
    return out;
  }
};

TEST_F(ChangesPoll, EpochZeroAndStaleEpochsAnswerAtOnce) {
  d.file(0, "one");
  auto [epoch, seq] = anchor();
  EXPECT_GT(epoch, 0u);
  EXPECT_GT(seq, 0u);
  // An epoch other than the current one gives reset 1, the current anchor and no changes, even
  // with a long wait allowed. The caller can continue from that anchor.
  Reply stale = poll(epoch + 1, seq, 25000);
  EXPECT_EQ(stale.reset, 1);
  EXPECT_EQ(stale.epoch, epoch);
  EXPECT_EQ(stale.seq, seq);
  EXPECT_TRUE(stale.changes.empty());
  Reply unchanged = poll(epoch, seq, 0);
  EXPECT_EQ(unchanged.reset, 0);
  EXPECT_EQ(unchanged.seq, seq);
  EXPECT_TRUE(unchanged.changes.empty());
  // Covers the anchor, stale and unchanged polls together: none of them paused.
  EXPECT_EQ(d.time.pauses, 0);
  EXPECT_EQ(testing::ServedDrive::error_of(d.ask(40, BodyOf{}.u64(epoch).u32(0))), "short body");
}

TEST_F(ChangesPoll, AnUnchangedAnchorIsHeldAtMost25SecondsInQuarterSecondSteps) {
  auto [epoch, seq] = anchor();
  // The 30000 ms asked for are cut to 25000, and at 250 ms a step that makes 100 pauses.
  Reply held = poll(epoch, seq, 30000);
  EXPECT_EQ(d.time.paused, std::chrono::milliseconds(25000));
  EXPECT_EQ(d.time.pauses, 100);
  EXPECT_EQ(held.seq, seq);
  EXPECT_TRUE(held.changes.empty());
}

TEST_F(ChangesPoll, AChangeWakesAWaitingPollAtItsNextStepAndDeletesReadAsNotLive) {
  int64_t doomed = d.file(0, "doomed");
  auto [epoch, seq] = anchor();
  int64_t made = 0;
  // Runs inside the waiting poll. By the first pause the poll has already found nothing, so the
  // new file can only be seen by a later look at the journal; testing for pause 1 makes just one
  // file.
  d.time.on_pause = [&] {
    if (d.time.pauses == 1) made = d.file(0, "new");
  };
  Reply woke = poll(epoch, seq, 25000);
  // One 250 ms step fits under 300 and two would not, so the poll must answer at the first look
  // after the change.
  EXPECT_LE(d.time.paused, std::chrono::milliseconds(300));
  EXPECT_GT(woke.seq, seq);
  // doomed was made before the anchor, so only the new file is reported.
  EXPECT_EQ(woke.changes, (std::vector<std::pair<uint64_t, bool>>{{static_cast<uint64_t>(made), true}}));

  d.time.on_pause = nullptr;
  {
    // The block releases the lock before the next poll, which needs it for its own queries and
    // would otherwise never return.
    std::lock_guard<std::mutex> hold(*d.drive().index_lock);
    ASSERT_TRUE(d.ix().remove_retaining(doomed, false, {}).ok());
  }
  // Continuing from woke.seq keeps the new file from being reported a second time.
  Reply gone = poll(epoch, woke.seq, 0);
  EXPECT_EQ(gone.changes, (std::vector<std::pair<uint64_t, bool>>{{static_cast<uint64_t>(doomed), false}}));
}

TEST_F(TreeQuestions, FilesHereCarryAMapOnlyWhenPartlyHeld) {
  int64_t whole = d.file(0, "whole");
  int64_t part = d.file(0, "part");
  d.file(0, "cold");
  sql("UPDATE files SET size = 1000, local_bytes = 1000 WHERE id = " + std::to_string(whole));
  sql("UPDATE files SET size = 1000, local_bytes = 10, pinned = 1 WHERE id = " + std::to_string(part));
  auto r = d.ask(59);
  ASSERT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
  wire::Body in(*r);
  // cold holds no local bytes and is left out, so the totals are two files and 1000 + 10 = 1010
  // bytes. The more byte and both cursor values are 0 because this page is the last.
  EXPECT_EQ(in.u64().value(), 2u);
  EXPECT_EQ(in.u64().value(), 1010u);
  EXPECT_EQ(in.u8().value(), 0);
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u64().value(), 0u);
  ASSERT_EQ(in.u32().value(), 2u);
  struct Row {
    uint64_t id, size, held;
    uint8_t state, movie;
    std::string path;
    uint8_t map;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 2; ++i) {
    // Braces evaluate their initialisers from left to right, so the reads follow the wire order.
    // Row's members must stay in that order too.
    Row row{in.u64().value(), in.u64().value(), in.u64().value(), in.u8().value(), in.u8().value(),
            std::string(in.str().value()), in.u8().value()};
    // The map byte is a length, and that many bytes follow. They are skipped here to reach the
    // next row.
    for (int b = 0; b < row.map; ++b) (void)in.u8().value();
    rows.push_back(row);
  }
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(rows[0].id, static_cast<uint64_t>(whole));
  // State 2 goes with a file held in full, which needs no map; state 1 is the partly held one,
  // with a map of 128 bytes.
  EXPECT_EQ(rows[0].state, 2);
  EXPECT_EQ(rows[0].path, "/whole");
  EXPECT_EQ(rows[0].map, 0);
  EXPECT_EQ(rows[1].id, static_cast<uint64_t>(part));
  EXPECT_EQ(rows[1].state, 1);
  EXPECT_EQ(rows[1].map, 128);

  // A page of one continues from its cursor.
  auto first = d.ask(59, BodyOf{}.u64(UINT64_MAX).u64(UINT64_MAX >> 1).u32(0));
  // Both cursor values start high enough that no row is skipped, and a limit of 0 again acts as 1.
  // The reply's cursor is 1000 and the id of whole, the row just given.
  ASSERT_TRUE(first.ok());
  wire::Body f(*first);
  (void)f.u64();
  (void)f.u64();
  EXPECT_EQ(f.u8().value(), 1);
  EXPECT_EQ(f.u64().value(), 1000u);
  EXPECT_EQ(f.u64().value(), static_cast<uint64_t>(whole));
  EXPECT_EQ(f.u32().value(), 1u);
}

TEST_F(TreeQuestions, SubtreeWalksDeeperFoldersLastPushedFirst) {
  int64_t top = d.folder(0, "Top");
  int64_t a = d.folder(top, "a");
  int64_t b = d.folder(top, "b");
  int64_t a1 = d.file(a, "a1");
  int64_t b1 = d.file(b, "b1");
  int64_t f = d.file(top, "f");
  auto walked = subtree(d.drive(), top);
  ASSERT_TRUE(walked.ok());
  std::vector<int64_t> ids;
  for (const index::FileEntry& e : *walked) ids.push_back(e.id);
  // Top's own children come first and Top itself is not included. Folders a and b are pushed in
  // that order, so b is taken first and b1 comes before a1.
  EXPECT_EQ(ids, (std::vector<int64_t>{a, b, f, b1, a1}));
}

TEST_F(TreeQuestions, OwedUnderMatchesTheItemItsFoldersAndTheRootButNotANeighbourWithALongerName) {
  int64_t work = d.folder(0, "Work");
  int64_t works = d.folder(0, "Works");
  int64_t draft = d.file(work, "draft.txt");
  int64_t other = d.file(works, "other.txt");
  // Nothing owed is a successful result holding nullopt, distinct from a failed query.
  EXPECT_EQ(owed_under(d.drive(), *d.opens, 0).value(), std::nullopt);
  // 9999 belongs to no item, and an owed save that cannot be found must not disturb the answer for
  // draft.
  d.opens->saving_now({draft, 9999});
  const std::string reason = "/Work/draft.txt has a save still owed to the drive, so its content is not on the drive yet";
  for (int64_t item : {int64_t{0}, work, draft}) EXPECT_EQ(owed_under(d.drive(), *d.opens, item).value(), reason) << item;
  // "/Works" begins with the text "/Work", so matching must stop at a whole path component. The
  // unknown id 777 gives nullopt, not an error.
  for (int64_t item : {works, other, int64_t{777}}) {
    EXPECT_EQ(owed_under(d.drive(), *d.opens, item).value(), std::nullopt) << item;
  }
  // Three items were refused above, but the line names the item asked about, so the one for /Work
  // appears once.
  EXPECT_EQ(d.log.count("pelkos-daemon: Studio: refused a copy of /Work as metadata: a mount still owes a save of "
                        "/Work/draft.txt"),
            1u);
}

TEST(ActorRecord, AbsentFullAndCutShort) {
  // The second argument is the offset where the record starts. Here the body ends at that offset,
  // so the record is absent and defaults are returned without an error.
  auto absent = actor(testing::BodyOf{}.u64(5).bytes, 8);
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent->flags, 0);
  EXPECT_FALSE(absent->actor.seen);
  EXPECT_EQ(absent->actor.label, "");

  // Flags 0x05 set bit 0, a seen version, and bit 2, must match. Bit 1 is the deletion hint and
  // stays clear. The id and generation, the label and the time follow.
  auto full = actor(testing::BodyOf{}.u64(5).u8(0x05).u64(5).u64(3).text("Studio Mac").u64(1700000000000).bytes, 8);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->actor.seen->id, 5);
  EXPECT_EQ(full->actor.seen->generation, 3);
  EXPECT_TRUE(full->actor.must_match);
  EXPECT_FALSE(full->actor.deletion_hint);
  EXPECT_EQ(full->actor.label, "Studio Mac");
  EXPECT_EQ(full->actor.opened_ms, 1700000000000);
  // The text form shows the seen id and leaves out the generation.
  EXPECT_EQ(seen_text(full->actor), "Some(5)");

  // Bit 0 clear: the version pair is read and ignored; fewer than 8 bytes after the label: no time.
  auto unseen = actor(testing::BodyOf{}.u8(0x02).u64(5).u64(3).text("x").u32(1).bytes, 0);
  ASSERT_TRUE(unseen.ok());
  EXPECT_FALSE(unseen->actor.seen);
  EXPECT_TRUE(unseen->actor.deletion_hint);
  EXPECT_EQ(unseen->actor.opened_ms, 0);
  EXPECT_EQ(seen_text(unseen->actor), "None");

  // The first body ends before the generation and the second inside the label's length. Unlike a
  // missing time, either cut is an error.
  for (const wire::Bytes& cut : {testing::BodyOf{}.u8(1).u64(5).bytes, testing::BodyOf{}.u8(1).u64(5).u64(1).u8(0).bytes}) {
    auto r = actor(cut, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "short body");
  }
}

}  // namespace
}  // namespace pelk::tree
