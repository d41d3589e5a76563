#include "daemon/remote/gateway/compaction.h"

#include <gtest/gtest.h>

#include "daemon/remote/gateway/standin_fixture.h"

#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::gateway {
namespace {

using standin::Fault;
using standin::Standin;

struct CompactionFixture : StandinFixture {};

// For the 500 names used here the number runs from 1000 to 1499, so it has four digits throughout
// and no name is a prefix of another. The target searches below rely on that.
std::vector<std::string> pack_names(size_t n) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; i++) out.push_back("c/dev/p/" + std::to_string(1000 + i));
  return out;
}

TEST_F(CompactionFixture, RelocationsFanOutInGroupsAndAnswerInOrder) {
  auto packs = pack_names(500);
  for (size_t i = 0; i < packs.size(); i += 7) {
    // Each seventh pack gets a range that starts at its own index, so pack 14 is relocated with
    // "14,10" and an answer can be matched to its request by its numbers alone.
    s->add_relocation("drv", packs[i], "c/dev/p/new" + std::to_string(i), std::to_string(i) + ",10");
  }
  // The first chunk answers last.
  s->set_fault("relocations", Fault{Fault::Kind::Delay, 1, "", "{}", 0, 300, "pack=c%2Fdev%2Fp%2F1000&"});
  auto r = relocations(*gw, "drv", packs);
  ASSERT_TRUE(r.ok()) << r.error().text();
  // The indexes 0, 7, ... 497 make 72 relocations, which is 500 / 7 rounded up.
  ASSERT_EQ(r->size(), (500 + 6) / 7);
  for (size_t j = 0; j < r->size(); j++) {
    EXPECT_EQ((*r)[j].old_pack, packs[j * 7]);
    EXPECT_EQ((*r)[j].ranges, (std::vector<compact::Range>{{j * 7, 10}}));
  }
  auto sent = s->requests("relocations");
  // 500 packs at 50 a request make ten requests: a group of eight, then a group of two.
  ASSERT_EQ(sent.size(), 10u);
  // The second group starts only after the whole first group was answered: its requests are the
  // last two logged, and the delayed first chunk is among the first eight.
  size_t first_chunk_at = 99;
  // The starting value 99 fails the check after the loop if no logged target names pack 1000.
  for (size_t i = 0; i < sent.size(); i++) {
    size_t count = 0;
    // The p++ steps past the match just found; without it find would return the same position
    // forever.
    for (size_t p = 0; (p = sent[i].target.find("pack=", p)) != std::string::npos; p++) count++;
    EXPECT_EQ(count, 50u) << sent[i].target;
    if (sent[i].target.find("pack=c%2Fdev%2Fp%2F1000&") != std::string::npos) first_chunk_at = i;
  }
  EXPECT_LT(first_chunk_at, 8u);
  // The two chunks of the second group run at once, in either order.
  std::string last_two = sent[8].target + " " + sent[9].target;
  EXPECT_NE(last_two.find("pack=c%2Fdev%2Fp%2F1400&"), std::string::npos);
  EXPECT_NE(last_two.find("pack=c%2Fdev%2Fp%2F1450&"), std::string::npos);

  auto none = relocations(*gw, "drv", {});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  // An empty pack list is answered without a request, so the log still holds the ten from before.
  EXPECT_EQ(s->requests("relocations").size(), 10u);

  // Pack 1250 has index 250 and so sits in the sixth chunk of 50. One failing chunk fails the
  // whole call, and its status reaches the caller.
  s->set_fault("relocations", Fault{Fault::Kind::Status, -1, "", "{}", 500, 0, "p%2F1250"});
  auto failed = relocations(*gw, "drv", packs);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().status, 500);
}

TEST_F(CompactionFixture, TheAuthorityAsksSwitchesAndFollows) {
  DriveCompaction authority(*gw, "drv");
  s->add_reference("drv", "c/ab", "file-1", 3, "d/drv/c/m/1");
  auto refs = authority.references("c/ab");
  ASSERT_TRUE(refs.ok()) << refs.error();
  EXPECT_EQ(*refs, (std::vector<compact::Reference>{{"file-1", 3, "d/drv/c/m/1"}}));
  EXPECT_EQ(s->requests("references").back().target, "/v1/drives/drv/references?pack=c%2Fab");

  // Ranges travel as one flat array, {0,10},{20,5} becoming [0,10,20,5], while each version stays
  // a [file, version] pair.
  auto switched = authority.switch_pack("c/ab", "c/cd", {{0, 10}, {20, 5}}, {{"file-1", 3}});
  ASSERT_TRUE(switched.ok()) << switched.error();
  EXPECT_TRUE(switched->switched());
  EXPECT_EQ(s->requests("compactions").back().body,
            R"({"old":"c/ab","new":"c/cd","ranges":[0,10,20,5],"versions":[["file-1",3]]})");
  auto moved = authority.relocations({"c/ab"});
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(*moved, (std::vector<compact::Relocation>{{"c/ab", "c/cd", {{0, 10}, {20, 5}}}}));

  s->set_fault("references", Fault{Fault::Kind::Unavailable, 1});
  auto down = authority.references("c/ab");
  ASSERT_FALSE(down.ok());
  // rfind with position 0 tests for a prefix, which leaves the reply body after the status
  // unchecked.
  EXPECT_EQ(down.error().rfind("r2 GET v1/drives/drv/references?pack=c%2Fab: HTTP 503: ", 0), 0u);
}

TEST(CompactionReplies, SwitchAnswersAreJudgedByStatusAndOutcome) {
  struct Case {
    uint16_t status;
    const char* body;
    std::optional<std::string> refused;  // nullopt: switched
    const char* error;                   // prefix, or nullptr
  };
  // Neither the status nor the outcome is enough alone: 409 with "switched" and 200 with "refused"
  // are both errors. A 422 counts as a refusal whose text is built from the error and, if present,
  // the reason.
  const Case cases[] = {
      {200, R"({"outcome":"switched"})", std::nullopt, nullptr},
      {201, R"({"outcome":"switched"})", std::nullopt, nullptr},
      {409, R"({"outcome":"refused","reason":"busy"})", "busy", nullptr},
      {409, R"({"outcome":"refused"})", std::nullopt, "r2 the gateway's reply has no reason: "},
      {409, R"({"outcome":"switched"})", std::nullopt, "r2 POST v1/drives/d/compactions: HTTP 409: "},
      {422, R"({"error":"stale versions"})", "refused (422): stale versions", nullptr},
      {422, R"({"error":"stale versions","reason":"busy"})", "refused (422, busy): stale versions", nullptr},
      {422, R"({})", "refused (422): ", nullptr},
      {200, R"({"outcome":"refused"})", std::nullopt, "r2 the gateway answered 200 to a compaction without switching: "},
      {500, R"({})", std::nullopt, "r2 POST v1/drives/d/compactions: HTTP 500: "},
  };
  for (const Case& c : cases) {
    auto r = compaction_reply(c.status, "/v1/drives/d/compactions", c.body);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text().rfind(c.error, 0), 0u) << r.error().text();
    } else {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(r->refused, c.refused) << c.body;
    }
  }
}

TEST(CompactionReplies, RelocationAndReferenceElementsMustBeWhole) {
  struct Case {
    const char* body;
    const char* error;  // prefix, or nullptr
  };
  // The length limit is the largest 32-bit value: 4294967295 passes and 4294967296 fails. Offsets
  // and lengths come in pairs, so an empty list and one of three numbers are both refused.
  const Case cases[] = {
      {R"({"relocations":[{"old":"a","new":"b","ranges":[0,4294967295]}]})", nullptr},
      {R"({"relocations":[{"old":"a","new":"b","ranges":[]}]})", "r2 a relocation has no (offset, length) pairs: "},
      {R"({"relocations":[{"old":"a","new":"b","ranges":[1,2,3]}]})", "r2 a relocation has no (offset, length) pairs: "},
      {R"({"relocations":[{"old":"a","new":"b","ranges":[0,4294967296]}]})", "r2 a relocated range is longer than a block can be: "},
      {R"({"relocations":[{"old":"a","ranges":[0,1]}]})", "r2 the gateway's reply has no new: "},
      {R"({"moved":[]})", "r2 the relocations reply has no relocations array: "},
  };
  for (const Case& c : cases) {
    auto r = relocations_reply(200, "p", c.body);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.body;
      EXPECT_EQ(r.error().text().rfind(c.error, 0), 0u) << r.error().text();
    } else {
      EXPECT_TRUE(r.ok()) << r.error().text();
    }
  }
  // The second element lacks its manifest_key, so the good first one is not returned either, and
  // the error quotes just the broken element.
  auto partial = references_reply(
      200, "p", R"({"versions":[{"file_key":"f","version":1,"manifest_key":"m"},{"file_key":"g","version":2}]})");
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.error().text(), R"(r2 the gateway's reply has no manifest_key: {"file_key":"g","version":2})");
}

}  // namespace
}  // namespace pelk::gateway
