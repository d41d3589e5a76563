// The words of the read path that other paths rely on: how a failed fetch is told to the client
// by what the drive knows of its store, the refusal tally, and the wording of a lack of room.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/read/files/at.h"
#include "daemon/service/read/files/read_file.h"
#include "daemon/service/read/files/refusals.h"
#include "daemon/service/read/files/room.h"

namespace pelk::service {
namespace {

using std::chrono::seconds;
// Ages a half second away from a whole one, so the reading is the same whenever it is taken.
constexpr auto kHalfPastThree = std::chrono::milliseconds(3500);

// Each case builds a Reach whose events are placed around the start of a fetch, then checks what
// `read_failed` makes of the same error: a bare sentence, or a refusal with its kind, failure
// class and words.
TEST(ReadFailed, TheClientIsToldWhatTheDriveKnowsOfItsStore) {
  const std::string error = "the backend has sent nothing for 2s";
  struct Case {
    std::string what;
    // Takes the start of the fetch as an argument, because the loop reads the clock only when the
    // case runs and the ages must be counted from that moment.
    std::function<std::shared_ptr<reach::Reach>(Clock::time_point began)> reach;
    std::optional<uint8_t> status;  // none: the error as it stands
    ops::FailureClass failure_class = ops::FailureClass::Unclassified;
    // The whole text, except for the unreachable cases: there it is only the joint placed before
    // the store's own message, and empty means that no such message follows.
    std::string words;
  };
  const std::vector<Case> cases = {
      {"no credentials", [](Clock::time_point t) { return reach::Reach::unconfigured(t - kHalfPastThree); }, kCannotFetch,
       ops::FailureClass::Auth, "memo: cannot fetch (Unconfigured for 3s): " + error},
      {"unreachable for another reason",
       [](Clock::time_point t) {
         auto r = reach::Reach::configured(t - seconds(9));
         r->fail(reach::Fault::Unreachable, 0, "r2 http: connection refused", t - kHalfPastThree);
         return r;
       },
       kCannotFetch, ops::FailureClass::Transport, "; last backend error: "},
      {"unreachable for this very reason",
       [&](Clock::time_point t) {
         auto r = reach::Reach::configured(t - seconds(9));
         // The fault carries the very text of the failed fetch, so the told words must not give
         // the same reason twice.
         r->fail(reach::Fault::Unreachable, 0, error, t - kHalfPastThree);
         return r;
       },
       kCannotFetch, ops::FailureClass::Transport, ""},
      {"credentials refused",
       [](Clock::time_point t) {
         auto r = reach::Reach::configured(t - seconds(9));
         r->fail(reach::Fault::Denied, 0, "HTTP 403", t - kHalfPastThree);
         return r;
       },
       0xFF, ops::FailureClass::Auth, "memo: the backend refused these credentials (3s ago): " + error},
      {"online, a wrong answer since the fetch began",
       [](Clock::time_point t) {
         auto r = reach::Reach::configured(t - seconds(9));
         r->ok(t - seconds(5));
         // One millisecond after the fetch began, so the fault counts as part of this fetch and
         // the error becomes a refusal of the object store class.
         r->fail(reach::Fault::Content, 0, "short body", t + std::chrono::milliseconds(1));
         return r;
       },
       0xFF, ops::FailureClass::ObjectStore, "memo: " + error},
      {"online, nothing since the fetch began",
       [](Clock::time_point t) {
         auto r = reach::Reach::configured(t - seconds(9));
         // One second before the fetch began, so the fault belongs to earlier work; the error must
         // come back as it stands, without even the "memo: " in front.
         r->fail(reach::Fault::Content, 0, "short body", t - seconds(1));
         return r;
       },
       std::nullopt, ops::FailureClass::Unclassified, error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto drive = std::make_shared<Daemon>();
    const Clock::time_point began = Clock::now();
    drive->reach = c.reach(began);
    // Taken before the call, to supply the store's own message for the expected words of an
    // outage.
    const reach::ReachView view = drive->reach->state();
    wire::OpError told = read_failed(*drive, "memo", began, error);
    if (!c.status) {
      // The variant is asserted first, since a refusal with the same text would otherwise pass the
      // comparison of words.
      ASSERT_TRUE(std::holds_alternative<wire::Sentence>(told));
      EXPECT_EQ(wire::text_of(told), c.words);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<wire::Refusal>(told));
    EXPECT_EQ(wire::kind_of(told), *c.status);
    EXPECT_EQ(wire::class_of(told), c.failure_class);
    // An outage is told with its age and, unless it is this very failure, its own reason.
    std::string words = c.words;
    if (view.state == reach::ReachState::Unreachable) {
      // With a joint the text ends in "for 2s; last backend error: " and the store's message;
      // without one it ends at "for 2s". The age of 3500 ms is told as 3s.
      words = "memo: cannot fetch (Unreachable for 3s): " + error + (words.empty() ? "" : words + *view.message);
    }
    EXPECT_EQ(wire::text_of(told), words);
  }
}

// 300 different names and one repeat make a total of 301, while the set keeps file0 to file255.
TEST(RefusalTally, DistinctNamesStopAt256WhileTheTotalKeepsCounting) {
  Daemon::RefusalTally tally;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; i++) record_refusal(tally, "file" + std::to_string(i), t0);
  // The repeat arrives when the set is already full: the total, the last name and the last time
  // must still move, though the set does not.
  record_refusal(tally, "file0", t0 + seconds(1));
  EXPECT_EQ(tally.total, 301u);
  EXPECT_EQ(tally.names.size(), 256u);
  EXPECT_EQ(tally.names.count("file0"), 1u);
  // The set keeps the earliest names and does not make way for newer ones, so file299 was counted
  // but not kept.
  EXPECT_EQ(tally.names.count("file299"), 0u);
  EXPECT_EQ(tally.last_name, "file0");
  EXPECT_EQ(tally.last, t0 + seconds(1));
}

TEST(Room, ALackOfRoomIsToldByItsExactWords) {
  // The fields are needed, free and more: 1000 needed less 400 free leaves 600.
  const std::string made = no_room({1000, 400, 600});
  EXPECT_EQ(made,
            "no room: needs 600 bytes more than this Mac's disk has after its safety margin (1000 needed, 400 free to "
            "use)");
  struct Case {
    std::string text;
    bool lacked;
  };
  // The first text is what `no_room` just wrote, which ties the writer to the recogniser. The
  // budget phrase may stand after other words, while a capital letter, a cut-off prefix or an
  // empty text must not match.
  for (const Case& c : std::vector<Case>{{made, true},
                                         {"out of space on the staging disk", true},
                                         {"over budget by 3 MB", true},
                                         {"pin of a: 9 GB is more than the cache budget allows", true},
                                         {"No room: needs 1 byte", false},
                                         {"Out of space", false},
                                         {"Over budget", false},
                                         {"no roo", false},
                                         {"", false}}) {
    EXPECT_EQ(lacked_room(c.text), c.lacked) << c.text;
  }
}

// The path and a colon go in front of the error, for plain string errors and for `IoError` alike.
TEST(At, AFailureNamesTheFileItConcerns) {
  Result<int, std::string> failed = Err(std::string("disk I/O error"));
  EXPECT_EQ(at(std::move(failed), "/d/index.sqlite").error(), "/d/index.sqlite: disk I/O error");
  Result<int, IoError> io = Err(IoError::other("open: No such file or directory"));
  EXPECT_EQ(at(std::move(io), "/d/id").error(), "/d/id: open: No such file or directory");
  // A success passes through with its value, and the path leaves no trace.
  EXPECT_EQ(*at(Result<int, std::string>(7), "/d/id"), 7);
}

}  // namespace
}  // namespace pelk::service
