// The typed operations' reply checks against a scripted frame peer, the local look-ups over the
// share registries, and settling a file's landings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/errors.h"
#include "smb/server/runtime/shutdown_notifier.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::FramePeer;
using pelk::testing::LinkRunner;
using pelk::testing::PeerFrame;

// One listing record after its id.
Bytes entry(uint64_t id, std::string_view name, uint64_t size = 10, uint8_t flags = 0) {
  // The fields must stay in the order the decoder reads them. With an empty name the record is 35
  // bytes: four u64s, the flags byte and a two-byte name length.
  Bytes b;
  wire::put_u64(b, id);
  wire::put_u64(b, size);
  wire::put_u64(b, 3);        // version
  wire::put_u64(b, 1'000);    // mtime
  wire::put_u8(b, flags);
  wire::put_text(b, name);
  return b;
}

Bytes count(uint32_t n) {
  Bytes b;
  wire::put_u32(b, n);
  return b;
}

// Joins replies from parts; the left side is taken by value, so the shared pieces of a test are
// not changed.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A peer that answers every request with the reply the test set last.
class Operations : public ::testing::Test {
 protected:
  // The handler looks the reply up at each request, under the lock, so a test can change it
  // between calls. The tests treat status 0x80 as success.
  Operations() {
    peer.answer_each([this](const pelk::testing::PeerRequest&) {
      std::lock_guard g(mu);
      return std::vector<PeerFrame>{{0x80, reply}};
    });
  }
  // Stays in force for every later request until it is set again.
  void answer(Bytes b) {
    std::lock_guard g(mu);
    reply = std::move(b);
  }

  // Members are built in this order and each needs the one before: the socket lies in the
  // directory, and the daemon link takes the peer's path.
  pelk::testing::TempDir dir{"ops"};
  FramePeer peer{dir.join("d.sock")};
  std::shared_ptr<Daemon> daemon = Daemon::at(peer.path());
  std::mutex mu;
  Bytes reply;
  LinkRunner runner;
};

TEST_F(Operations, AListingIsCheckedWholeAndItsCountBeforeAnyEntry) {
  struct Case {
    const char* what;
    Bytes reply;
    std::optional<size_t> items;  // none: refused
    const char* error;
  };
  const Bytes one = entry(5, "a.txt");
  Bytes short_entry = entry(5, "");
  short_entry.pop_back();  // 34 bytes: no entry fits
  // An entry with an empty name ends in its two length bytes, so changing the last byte to 10
  // claims a name of which no byte follows.
  Bytes runs_out = entry(5, "");
  runs_out.back() = 10;  // a 10-byte name in a reply that ends
  // The error text shows which check refused the reply: a failed check of the whole gives "invalid
  // daemon reply", and a field that runs out gives "failed to fill whole buffer". That is how the
  // short entry proves the count is checked before the entry is read.
  const Case cases[] = {
      {"an empty folder is exactly the count", count(0), 0, nullptr},
      {"a byte after an empty count", count(0) + Bytes{0}, std::nullopt, "invalid daemon reply"},
      {"three bytes", Bytes{0, 0, 0}, std::nullopt, "invalid daemon reply"},
      {"a count its length cannot hold, refused before the entry is read", count(1) + short_entry, std::nullopt,
       "invalid daemon reply"},
      {"one entry", count(1) + one, 1, nullptr},
      {"a byte after the last entry", count(1) + one + Bytes{0}, std::nullopt, "invalid daemon reply"},
      {"an entry whose name runs past the reply", count(1) + runs_out, std::nullopt, "failed to fill whole buffer"},
      {"an entry whose name has a separator", count(1) + entry(5, "a/b"), std::nullopt, "invalid daemon reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer(c.reply);
    const auto result = runner.run(daemon->list(1));
    if (c.items) {
      ASSERT_TRUE(result.ok()) << result.error().debug();
      EXPECT_EQ(result->size(), *c.items);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().io_text(), c.error);
    }
  }
  // The first entry carries flag 1 and the second none, so the comparison below also covers the
  // flags byte.
  answer(count(2) + entry(5, "a.txt", 10, 1) + entry(6, "b", 20));
  const auto two = runner.run(daemon->list_as(1, true));
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  // In order: name, id, size, version, modification time and flags. The 3 and the 1000 are the
  // fixed values entry() writes.
  EXPECT_EQ((*two)[0], (Item{"a.txt", 5, 10, 3, 1000, 1}));
  EXPECT_EQ((*two)[1].name, "b");
  const auto requests = peer.requests();
  EXPECT_EQ(requests.back().op, 3);
  // The folder id 1 as eight bytes, highest first, then the browsed byte.
  EXPECT_EQ(requests.back().body, (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 1})) << "browsed adds the byte 1";
}

TEST_F(Operations, AChildAnswerMustNameTheFileAsked) {
  // The leading 1 says found; the record starts right after it with the id.
  answer(Bytes{1} + entry(9, "README.TXT"));
  const auto folded = runner.run(daemon->child(4, "readme.txt"));
  ASSERT_TRUE(folded.ok()) << folded.error().debug();
  ASSERT_TRUE(folded->has_value()) << "the same name on the drive in other letters";
  EXPECT_EQ((*folded)->id, 9u);
  EXPECT_EQ((*folded)->name, "README.TXT");

  // Starts after the lookup that succeeds, so the captured lines belong to the refusal alone.
  pelk::testing::StderrCapture err;
  const Bytes other = Bytes{1} + entry(9, "other.txt");
  answer(other);
  const auto wrong = runner.run(daemon->child(4, "readme.txt"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().io_text(), "invalid daemon reply");
  // Compares the full list of lines, so a second line would fail the test as well as a wrong one.
  // The byte count is that of the whole reply, its leading 1 included.
  EXPECT_EQ(err.lines(), std::vector<std::string>{fmt::format(
                             "pelkos-smb: refused the daemon's OP_CHILD answer for \"readme.txt\" in folder 4: it named "
                             "\"other.txt\" in a {}-byte reply",
                             other.size())});

  struct Case {
    Bytes reply;
    const char* error;  // null: found nothing
  };
  // In turn: a plain not found, one with a byte too many, no answer byte at all, an answer that is
  // neither 0 nor 1, and a found answer of 4 bytes where at least 9 are needed.
  const Case cases[] = {
      {Bytes{0}, nullptr},
      {Bytes{0, 0}, "invalid daemon reply"},
      {Bytes{}, "invalid daemon reply"},
      {Bytes{2}, "invalid daemon reply"},
      {Bytes{1, 0, 0, 0}, "failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    answer(c.reply);
    const auto result = runner.run(daemon->child(4, "x"));
    if (!c.error) {
      ASSERT_TRUE(result.ok());
      EXPECT_FALSE(result->has_value());
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().io_text(), c.error) << c.reply.size();
    }
  }
}

TEST_F(Operations, ReadAtOneByteShortIsAnInvalidReply) {
  // One byte less than the 100 asked for below; the same request then succeeds with exactly 100.
  answer(Bytes(99, 7));
  const auto short_by_one = runner.run(daemon->read_at(3, 0, 100, 0));
  ASSERT_FALSE(short_by_one.ok());
  EXPECT_EQ(short_by_one.error().io_kind(), SmbError::IoKind::InvalidData);
  EXPECT_EQ(short_by_one.error().io_text(), "invalid daemon reply");
  answer(Bytes(100, 7));
  EXPECT_TRUE(runner.run(daemon->read_at(3, 0, 100, 0)).ok());
}

TEST_F(Operations, DrivesWithABrokenThirdRecordGiveTheFirstTwo) {
  // The count promises three records, but just two are complete with id, label and note.
  Bytes reply = count(3);
  for (const char* id : {"d1", "d2"}) {
    wire::put_text(reply, id);
    wire::put_text(reply, std::string("label ") + id);
    wire::put_text(reply, "");
  }
  // The id of the third record can be read and its label cannot, so the expected list also shows
  // that a half-read drive is not reported.
  wire::put_text(reply, "d3");
  wire::put_u16(reply, 40);  // a label that runs past the reply
  answer(reply);
  EXPECT_EQ(runner.run(daemon->drives()),
            (std::vector<DriveEntry>{{"d1", "label d1"}, {"d2", "label d2"}}));
}

TEST_F(Operations, ANameTooLongForTheWireIsRefusedWithoutSending) {
  // One byte more than a two-byte length can say.
  const std::string name(65'536, 'n');
  auto result = runner.run(daemon->child(0, name));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), SmbError(SmbError::NameInvalid));
  EXPECT_EQ(runner.run(daemon->stream_get(1, name)).error(), SmbError(SmbError::NameInvalid));
  EXPECT_EQ(runner.run(daemon->create(1, false, name)).error(), SmbError(SmbError::NameInvalid));
  // A plain not found, which is a success for child, so the longest name that fits can be sent and
  // answered.
  answer(Bytes{0});
  EXPECT_TRUE(runner.run(daemon->child(0, std::string(65'535, 'n'))).ok()) << "65,535 bytes still go";
  const auto requests = peer.requests();
  // The three refused calls came first, so a single request on record means that none of them was
  // sent.
  ASSERT_EQ(requests.size(), 1u) << "nothing was sent for the names over the limit";
  // The folder id, the name's two-byte length and the name itself: 65,545 bytes.
  EXPECT_EQ(requests[0].body.size(), 8u + 2u + 65'535u);
}

TEST(OperationsWithoutDaemon, OpenableSucceedsWhenTheDaemonCannotBeReached) {
  pelk::testing::TempDir dir("ops");
  // Nothing listens at this path, so each call fails before it gets an answer.
  auto daemon = Daemon::at(dir.join("none.sock"));
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  EXPECT_TRUE(runner.run(daemon->openable(12)).ok());
  // The open goes ahead, yet the failure is still logged once. The count is taken before drives()
  // runs, whose own failure would not be op 30.
  EXPECT_EQ(err.count("pelkos-smb: op 30 FAILED"), 1u);
  EXPECT_TRUE(runner.run(daemon->drives()).empty());
}

TEST(Openable, OnlySharingAndOfflineStopAnOpen) {
  pelk::testing::TempDir dir("ops");
  FramePeer peer(dir.join("d.sock"));
  peer.answer_each([](const pelk::testing::PeerRequest& r) {
    // The body of this request is the item id alone, highest byte first, so its last byte is the
    // low one: item 0xF6 is answered with status 0xF6.
    const uint8_t status = r.body.back();  // the item id's low byte names the status to answer
    return std::vector<PeerFrame>{{status, {}}};
  });
  auto daemon = Daemon::at(peer.path());
  LinkRunner runner;
  pelk::testing::StderrCapture err;
  EXPECT_EQ(runner.run(daemon->openable(0xF6)).error(), SmbError(SmbError::Sharing));
  EXPECT_EQ(runner.run(daemon->openable(0xFA)).error(), SmbError(SmbError::Offline));
  // One status that means success and two that map to neither Sharing nor Offline; all must let
  // the open go on.
  for (uint64_t status : {0x80, 0xF7, 0xFF}) EXPECT_TRUE(runner.run(daemon->openable(status)).ok()) << status;
}

// Landings registered by hand, each with a stand-in task that ends its landing once it is stopped.
class Landings : public ::testing::Test {
 protected:
  // Appends, since the registry keeps the oldest landing first. The landing has no staging record,
  // so stop() just sets the flag and signals the wake-up.
  std::shared_ptr<Landing> add(uint64_t file, std::string path, uint64_t size) {
    auto l = std::make_shared<Landing>(std::move(path), size);
    (*daemon->landings().lock())[file].push_back(l);
    return l;
  }

  pelk::testing::TempDir dir{"land"};
  std::shared_ptr<Daemon> daemon = Daemon::at(dir.join("d.sock"));
  LinkRunner runner;
};

TEST_F(Landings, SettleStopsAndAwaitsEachLandingOfTheFileInOrder) {
  auto first = add(7, "/s/first", 1);
  auto second = add(7, "/s/second", 2);
  auto other = add(8, "/s/other", 3);
  std::mutex order_mu;
  std::vector<std::string> ended;
  // Holds the second landing open after it is stopped, so the test can look at settle while it is
  // still waiting.
  ShutdownNotifier let_second_end;
  // The coroutine reaches its captures through this lambda object, so the lambda and the locals it
  // refers to must live until both tasks have ended. The landing and the name are parameters and
  // are copied into the frame.
  auto task = [&](std::shared_ptr<Landing> l, std::string name, bool held) -> asio::awaitable<void> {
    while (!l->stopping()) co_await l->wake().wait();
    // Comes after the stop has been seen, so the held landing counts as stopping though it has not
    // ended.
    if (held) co_await let_second_end.wait();
    {
      std::lock_guard g(order_mu);
      ended.push_back(name);
    }
    // Last on purpose: whoever sees the landing's end can rely on its name being in the list
    // already.
    l->finish(LandingOutcome::ended());
  };
  auto t1 = runner.start(task(first, "first", false));
  auto t2 = runner.start(task(second, "second", true));
  auto settled = runner.start(daemon->settle(7));
  EXPECT_TRUE(t1->get());
  // The second landing is still held here, so its flag must have been set without waiting for its
  // end.
  EXPECT_TRUE(first->stopping() && second->stopping());
  EXPECT_FALSE(other->stopping()) << "another file's landing is left alone";
  EXPECT_FALSE(settled->done()) << "settle waits for the second landing's end";
  // From here on the second landing can end. The first has already done so, which fixes the order
  // checked below.
  let_second_end.notify();
  EXPECT_TRUE(settled->get());
  EXPECT_TRUE(t2->done());
  EXPECT_EQ(ended, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(daemon->landing(7), second) << "the newest landing is the file's current one";
  EXPECT_EQ(daemon->landing(9), nullptr);
}

TEST_F(Landings, LiveSizesPreferAnOpenWritersUnsavedCopyThenTheNewestLanding) {
  // Five bytes, the size expected for the first item.
  const std::string scratch = dir.write("scratch", "12345");
  auto dirty = std::make_shared<std::atomic<bool>>(true);
  auto clean = std::make_shared<std::atomic<bool>>(false);
  {
    // The inner block lets go of the registry's lock before live_sizes is called.
    auto writers = daemon->open_writers().lock();
    (*writers)[1] = OpenWriter{scratch, dirty};
    (*writers)[2] = OpenWriter{scratch, clean};
    (*writers)[3] = OpenWriter{dir.join("gone"), dirty};
  }
  add(3, "/s/old", 70);
  add(3, "/s/new", 80);
  // The drive's sizes differ from 5, 70 and 80, so each size checked below shows which source it
  // came from. The fourth item has neither a writer nor a landing.
  std::vector<Item> items{{"one", 1, 100}, {"two", 2, 200}, {"three", 3, 300}, {"four", 4, 400}};
  pelk::testing::StderrCapture err;
  // Changes the sizes in the list it is given.
  daemon->live_sizes(items);
  EXPECT_EQ(items[0].size, 5u) << "a writer with unsaved writes shows its scratch copy";
  EXPECT_EQ(items[1].size, 200u) << "a writer with nothing unsaved shows the drive's size";
  EXPECT_EQ(items[2].size, 80u) << "an unreadable scratch falls back to the newest landing";
  EXPECT_EQ(items[3].size, 400u);
  // Just the unreadable scratch is reported; the writer with nothing unsaved and the file with no
  // writer add no line.
  ASSERT_EQ(err.lines().size(), 1u);
  EXPECT_EQ(err.lines()[0], fmt::format("pelkos-smb: reporting the drive's size for three, not its open writer's: its "
                                        "scratch {} is unreadable (stat {}: No such file or directory)",
                                        dir.join("gone"), dir.join("gone")));
}

}  // namespace
}  // namespace pelk::smb::adapter
