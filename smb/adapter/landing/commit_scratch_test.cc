// One commit of a scratch copy against a scripted daemon: the request carries the claim and the
// flags a landing or a CLOSE sends (bit 0 clear when asking again), the version is read from bytes
// 16-23 of a reply of at least 24 bytes, and each answer leaves the copy owed or not as it must.
#include "smb/adapter/landing/commit_scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/scratch/scratch_pool.h"
#include "testing/frame_peer.h"
#include "testing/frame_peer_runner.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {
namespace {

using pelk::testing::FramePeer;
using pelk::testing::LinkRunner;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

constexpr uint64_t kFile = 42;
constexpr uint64_t kBase = 7;
constexpr uint64_t kAskedTime = 1'650'000'000'000;

// Each value takes eight bytes, so three make a reply of exactly 24: in {42, 5, 77} the 77 fills
// bytes 16-23, where the version is read. The expected body of op 37 is built the same way.
Bytes u64s(std::initializer_list<uint64_t> values) {
  Bytes out;
  for (uint64_t v : values) wire::put_u64(out, v);
  return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct CommitFields {
  uint64_t id = 0;
  uint64_t base = 0;
  std::string path;
  uint64_t session = 0;
  uint8_t reuse = 0;
  uint8_t flags = 0;
  std::string label;
};

// Reads the request's fields in the order they lie on the wire, so these reads must keep their
// order. A field that cannot be read becomes 0 or empty and is then judged by the expectations
// like a wrong value.
CommitFields decode(const Bytes& body) {
  wire::Body b(body);
  CommitFields f;
  f.id = b.u64().value_or(0);
  f.base = b.u64().value_or(0);
  f.path = std::string(b.str().value_or(""));
  f.session = b.u64().value_or(0);
  f.reuse = b.u8().value_or(0);
  f.flags = b.u8().value_or(0);
  f.label = std::string(b.str().value_or(""));
  return f;
}

TEST(CommitScratch, EachAnswerLeavesTheCopyAsItMust) {
  // One scripted answer and what it must lead to. The outer optional of the answer tells success
  // from failure, the inner one whether a version came with it: 77 is a save that landed, an empty
  // inner value one kept as a conflict copy. The failure kind is compared only when the outer one
  // is empty, so the Io in successful rows is a filler.
  struct Case {
    const char* name;
    uint8_t status;
    Bytes reply;
    StagingClaim claim;
    bool landing;
    bool asking_again;
    uint8_t flags;
    std::optional<std::optional<uint64_t>> answer;  // none: a failure
    SmbError::Kind failure;
    bool owed_after;
    std::string line;  // a line the commit says (empty: none of its own)
  };
  const std::string kept_reason = "item 42 is at content version 9, not the 7 this write started from; kept as "
                                  "report (studio, 2025-01-01 10.00.00).txt";
  const std::string not_kept_reason = "item 42 is at content version 9, not the 7 this write started from; no "
                                      "conflict copy was kept: item 42 has no folder";
  // Flags are 0x0F with a landing and 0x07 without one, so bit 3 marks the landing; asking again
  // drops bit 0 and gives 0x0E. The success replies sit around the 24-byte limit: 32 bytes still
  // yield the third value, 78, while 23 bytes yield no version and leave the save owed.
  const Case cases[] = {
      {"landed", 0x80, u64s({kFile, 5, 77}), {0x55, StagingVerdict::Reuse}, true, false, 0x0F,
       std::optional<uint64_t>(77), SmbError::Io, false,
       "pelkos-smb: report.txt kept its save but NOT the content time the copy asked for (daemon refused op 37: "
       "read-only); it is stamped with when this Mac installed it, not with the time on the card"},
      {"longer reply", 0x80, u64s({kFile, 5, 78, 99}), {0x55, StagingVerdict::DoNotReuse}, false, false, 0x07,
       std::optional<uint64_t>(78), SmbError::Io, false, ""},
      {"short reply", 0x80, Bytes(23, 0), {0, StagingVerdict::None}, false, false, 0x07, std::nullopt, SmbError::Io,
       true, "pelkos-smb: the outcome of committing report.txt is UNKNOWN ("},
      {"kept", 0xFB, text(kept_reason), {0, StagingVerdict::None}, true, false, 0x0F, std::optional<uint64_t>(),
       SmbError::Io, false,
       "pelkos-smb: report.txt was saved by someone else first; this save was KEPT (" + kept_reason +
           "); answering success"},
      {"not kept", 0xFC, text(not_kept_reason), {0, StagingVerdict::None}, true, false, 0x0F, std::nullopt,
       SmbError::Sharing, true,
       "pelkos-smb: report.txt was saved by someone else first and the daemon could NOT keep a conflict copy (" +
           not_kept_reason +
           "); the save stays owed and is parked in recovery/ when the handle ends; answering "
           "STATUS_SHARING_VIOLATION"},
      {"refused", 0xFE, text("no live item 42"), {0, StagingVerdict::None}, true, false, 0x0F, std::nullopt,
       SmbError::Io, true,
       "pelkos-smb: committing report.txt was refused before anything was written and no conflict copy was kept (an "
       "older daemon, or not a stale base): daemon refused op 14: no live item 42; the save stays owed and is parked "
       "in recovery/ if the handle ends with it"},
      {"refused asked again", 0xFE, text("not the base"), {0, StagingVerdict::None}, true, true, 0x0E, std::nullopt,
       SmbError::Io, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pelk::testing::TempDir tmp("commit");
    std::filesystem::create_directories(tmp.join("scratch"));
    auto cell = std::make_shared<SetOnce<std::string>>();
    cell->set("0123456789abcdefghjkmnpqrs");
    ScratchPool pool(tmp.join("scratch"), cell);
    auto made = pool.create(5, "report.txt");
    ASSERT_TRUE(made.ok());
    std::unique_ptr<Scratch> scratch = std::move(made).value();
    ASSERT_TRUE(platform::write_all(scratch->file().get(), std::string_view("hello"), scratch->path()).ok());
    scratch->file_id = kFile;
    scratch->base_version = kBase;
    scratch->seen = std::make_shared<Seen>();
    scratch->set_dirty(true);
    *scratch->pending_content_time.lock() = kAskedTime;

    FramePeer peer(tmp.join("d.sock"));
    // Only the commit gets the case's answer; any other op is refused as read-only. The op 37 that
    // follows a landed save is therefore refused too, which shows that losing the content time
    // does not turn that save into a failure.
    peer.answer_each([&](const PeerRequest& r) {
      if (r.op == 14) return std::vector<PeerFrame>{{c.status, c.reply}};
      return std::vector<PeerFrame>{{0xFF, text("read-only")}};
    });
    auto link = Daemon::at(peer.path());
    Landing landing(scratch->path(), 5, scratch->stager());
    LinkRunner runner;
    pelk::testing::StderrCapture err;
    LandAnswer answer =
        runner.run(commit_scratch(*link, *scratch, c.claim, c.landing ? &landing : nullptr, c.asking_again));

    const auto requests = peer.requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(requests[0].op, 14);
    const CommitFields sent = decode(requests[0].body);
    EXPECT_EQ(sent.id, kFile);
    EXPECT_EQ(sent.base, kBase);
    EXPECT_EQ(sent.path, scratch->path());
    // The verdict decides what is sent of the claim: None sends session 0 and reuse 0, DoNotReuse
    // sends 0x55 with reuse 0, and Reuse sends 0x55 with reuse 1.
    EXPECT_EQ(sent.session, c.claim.verdict == StagingVerdict::None ? 0 : c.claim.session);
    EXPECT_EQ(sent.reuse, c.claim.verdict == StagingVerdict::Reuse ? 1 : 0);
    EXPECT_EQ(sent.flags, c.flags);
    EXPECT_FALSE(sent.label.empty());

    if (c.answer) {
      ASSERT_TRUE(answer.ok()) << answer.error().debug();
      EXPECT_EQ(*answer, *c.answer);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().kind(), c.failure);
    }
    EXPECT_EQ(scratch->owed.load(), c.owed_after);
    // With a version the copy must build on it from now on: for 77 its base moves from 7 to 77. A
    // kept conflict copy also succeeds but brings no version, so it takes the other branch along
    // with the failures.
    if (answer.ok() && answer->has_value()) {
      EXPECT_FALSE(scratch->outcome_unknown.load());
      EXPECT_EQ(scratch->base_version.load(), **answer);
      EXPECT_EQ(scratch->seen->base(5, "report.txt"), (SeenVersion{kFile, **answer}));
      // The drive's time of the save is read only when the handle is next asked its status.
      EXPECT_TRUE(scratch->content_time_due.load());
      EXPECT_EQ(scratch->content_time.load(), 0u);
      for (const PeerRequest& r : requests) EXPECT_NE(r.op, 2) << "no read-back after the commit";
      EXPECT_FALSE(scratch->pending_content_time.lock()->has_value()) << "taken by the commit";
      // The time the copy asked for went to the drive after the save.
      ASSERT_GE(requests.size(), 2u);
      EXPECT_EQ(requests[1].op, 37);
      EXPECT_EQ(requests[1].body, u64s({kFile, kAskedTime}));
    } else {
      // The base stays 7 and the commit is the single request, so no content time is sent for a
      // save that did not land.
      EXPECT_EQ(scratch->base_version.load(), kBase);
      EXPECT_EQ(requests.size(), 1u) << "nothing more is asked of the drive";
    }
    if (c.status == 0xFB) {
      EXPECT_TRUE(scratch->seen->kept_notice(5, "report.txt").has_value());
    }
    if (c.status == 0xFE) {
      EXPECT_FALSE(scratch->outcome_unknown.load()) << "a refusal proves nothing was written";
    }
    // The short reply's line is given only up to its opening bracket, so the count has to match
    // part of a line.
    if (!c.line.empty()) {
      EXPECT_EQ(err.count(c.line), 1u) << err.text();
    }
    // Each outcome has its own phrase, and a case may show just the one its expected line
    // contains. Case matters: the landed row says "kept its save", which is not "KEPT". Asking
    // again expects no line, so all four phrases are barred there.
    for (const char* never : {"refused before anything was written", "UNKNOWN", "KEPT", "could NOT keep"}) {
      if (c.line.find(never) == std::string::npos) {
        EXPECT_EQ(err.count(never), 0u) << never << "\n" << err.text();
      }
    }
    // Failed cases still owe their save here; this and the next line clear that state before the
    // copy is destroyed at the end of the pass.
    scratch->set_dirty(false);
    scratch->outcome_unknown.store(false);
  }
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
