// File records: bodies written with the daemon's own record writers read back by the app's
// decoders, the edges of each layout, and every outcome of the search flow.
#include <gtest/gtest.h>

#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/search_drive.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app {
namespace {

using wire::put_u16;
using wire::put_u32;
using wire::put_u64;
using wire::put_u8;

// Builds a search reply from the daemon's records. Passing a count overrides the true number of
// hits, which lets a test announce records that the body does not hold.
Bytes searchBody(uint64_t next, const std::vector<wire::SearchHit>& hits, std::optional<uint32_t> count = {}) {
  Bytes b;
  put_u64(b, next);
  put_u32(b, count.value_or(static_cast<uint32_t>(hits.size())));
  for (const auto& h : hits) wire::put_search_hit(b, h);
  return b;
}

TEST(DecodeSearchReply, ReadsTheDaemonsHitRecords) {
  // The three hits differ in flags, size and name, and the last name holds a two-byte character,
  // so a length counted in characters instead of bytes would misplace the end of the record.
  const std::vector<wire::SearchHit> hits = {{5, 1, 100, 1700000000000, 0x0C, "report.pdf"},
                                             {9, 5, 0, 1700000000001, 0x01, "Reports"},
                                             {11, 5, 7, 3, 0x24, "caf\xC3\xA9.txt"}};
  auto page = decodeSearchReply(searchBody(11, hits));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->next, 11u);
  ASSERT_EQ(page->hits.size(), 3u);
  for (size_t i = 0; i < hits.size(); ++i) {
    // The expected hit is built field by field from the daemon's own struct, so a change of order
    // on either side shows up as a mismatch.
    EXPECT_EQ(page->hits[i], (SearchHit{hits[i].id, hits[i].parent, hits[i].size, hits[i].modified, hits[i].flags,
                                        hits[i].name}));
  }
}

TEST(DecodeSearchReply, Bounds) {
  // A page without hits is a valid answer of 12 bytes, 8 for the next position and 4 for the
  // count. It differs from no answer at all.
  EXPECT_EQ(decodeSearchReply(searchBody(0, {})), (SearchPage{0, {}}));
  Bytes trailing = searchBody(0, {});
  trailing.push_back(0);
  EXPECT_FALSE(decodeSearchReply(trailing));
  // All 1001 records are really in the body, so it is the cap that refuses them and not a short
  // read. Taking one away lands exactly on the limit.
  std::vector<wire::SearchHit> many(1001, wire::SearchHit{1, 2, 3, 4, 0, "n"});
  EXPECT_FALSE(decodeSearchReply(searchBody(0, many)));
  many.pop_back();
  ASSERT_TRUE(decodeSearchReply(searchBody(0, many)));
  EXPECT_EQ(decodeSearchReply(searchBody(0, many))->hits.size(), 1000u);
  // Two hits are announced and one is written, so the second record finds no bytes.
  EXPECT_FALSE(decodeSearchReply(searchBody(0, {{1, 2, 3, 4, 0, "n"}}, 2)));
}

TEST(SearchRequest, CutsTheQueryAtACharacterBoundary) {
  // The expected bytes are spelled out by hand: three numbers of 8 bytes, a two-byte length, then
  // the text without a terminator.
  const Bytes short_ = searchRequest("abc", 1, 2, 12);
  Bytes expected;
  put_u64(expected, 1);
  put_u64(expected, 2);
  put_u64(expected, 12);
  put_u16(expected, 3);
  expected.insert(expected.end(), {'a', 'b', 'c'});
  EXPECT_EQ(short_, expected);
  // The length field holds at most 65535. After 65534 letters only one byte is left for a
  // four-byte character, so the whole character is dropped and the length becomes 65534, or 0xFF
  // 0xFE with the high byte first.
  const Bytes cut = searchRequest(std::string(65534, 'a') + "\xF0\x9F\x98\x80", 0, 0, 12);
  ASSERT_EQ(cut.size(), 24u + 2 + 65534);
  EXPECT_EQ(cut[24], 0xFF);
  EXPECT_EQ(cut[25], 0xFE);
  // A query of exactly 65535 bytes fills the length field and goes out uncut.
  EXPECT_EQ(searchRequest(std::string(65535, 'a'), 0, 0, 12).size(), 24u + 2 + 65535);
}

TEST(DecodeVersions, ReadsTheDaemonsVersionRecords) {
  Bytes b;
  put_u64(b, 2592000);
  put_u8(b, 2);  // any non-zero byte is "more"
  put_u32(b, 2);
  // The current content comes first, with zero for the displaced and expiry times and an empty
  // actor, which shows that an empty text is a valid field here.
  wire::put_version(b, {10, 5, 1700000000000, 0, 0, 1, ""});
  wire::put_version(b, {8, 4, 1600000000000, 1700000000000, 1702592000, 0, "Ann's Mac"});
  auto list = decodeVersions(b);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->retentionSeconds, 2592000u);
  EXPECT_TRUE(list->more);
  EXPECT_EQ(list->versions[0], (FileVersion{10, 5, 1700000000000, 0, 0, 0x01, ""}));
  EXPECT_EQ(list->versions[1], (FileVersion{8, 4, 1600000000000, 1700000000000, 1702592000, 0, "Ann's Mac"}));
  b.push_back(0);
  EXPECT_FALSE(decodeVersions(b));
  // Removes the extra byte and also the last letter of the actor, so the text's length now points
  // one byte past the body.
  b.resize(b.size() - 2);
  EXPECT_FALSE(decodeVersions(b));
}

TEST(DecodeTrashList, ReadsTheDaemonsTrashRecords) {
  // Only the two numbers that the decoder drops can vary, so two bodies made here must decode to
  // equal lists.
  const auto body = [](uint64_t replacedBy, uint64_t copy) {
    Bytes b;
    put_u64(b, 86400);
    put_u8(b, 0);
    put_u32(b, 1);
    wire::put_trash(b, {7, 300, 1700000000000, 1702592000, replacedBy, copy, 2, 0x03, "Ann", "/Old/notes.txt", 0});
    return b;
  };
  auto plain = decodeTrashList(body(0, 0));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->more);
  EXPECT_EQ(plain->items[0], (Retained{7, 300, 1700000000000, 1702592000, 2, 0x03, "Ann", "/Old/notes.txt", 0}));
  // The fifth and sixth numbers change nothing.
  EXPECT_EQ(decodeTrashList(body(99, 98)), plain);
  Bytes cut = body(0, 0);
  // The last field is the eight-byte holds number, so losing one byte leaves it incomplete and the
  // whole list is refused.
  cut.pop_back();
  EXPECT_FALSE(decodeTrashList(cut));
  Bytes extra = body(0, 0);
  extra.push_back(1);
  EXPECT_FALSE(decodeTrashList(extra));
}

TEST(DecodeRestored, Exact) {
  Bytes zero;
  // A length of 0 agrees with the body's size here, so the refusal comes from the rule that a
  // restored path is not empty.
  put_u64(zero, 5);
  put_u16(zero, 0);
  EXPECT_FALSE(decodeRestored(zero));
  Bytes three;
  put_u64(three, 5);
  put_u16(three, 3);
  three.insert(three.end(), {'/', 'a', 'b'});
  EXPECT_EQ(decodeRestored(three), (Restored{5, "/ab"}));
  // The length still says 3 while four letters follow, making 14 bytes where 13 are required.
  three.push_back('c');
  EXPECT_FALSE(decodeRestored(three));
  // An empty string is an answer for this decoder. The cases below leave one byte over and then
  // announce one byte too many.
  EXPECT_EQ(decodeTrashRestored(Bytes{0, 0}), "");
  EXPECT_EQ(decodeTrashRestored(Bytes{0, 2, '/', 'x'}), "/x");
  EXPECT_FALSE(decodeTrashRestored(Bytes{0, 2, '/', 'x', 0}));
  EXPECT_FALSE(decodeTrashRestored(Bytes{0, 3, '/', 'x'}));
}

TEST(DecodeU64Pairs, Exact) {
  Bytes b;
  put_u32(b, 2);
  for (uint64_t v : {1u, 100u, 2u, 200u}) put_u64(b, v);
  EXPECT_EQ(decodeU64Pairs(b), (std::vector<Saving>{{1, 100}, {2, 200}}));
  // Two pairs need 4 + 2 * 16 = 36 bytes, and 35 are refused before any pair is read.
  b.pop_back();
  EXPECT_FALSE(decodeU64Pairs(b));
  // A count of zero gives an empty list, not a missing answer.
  EXPECT_EQ(decodeU64Pairs(Bytes{0, 0, 0, 0}), std::vector<Saving>{});
}

// Writes the 65 bytes the decoder reads: six numbers, the flags at offset 48, the passes at 49 and
// the time since the last pass at 57. The extra bytes are non-zero filler, so a decoder that read
// them would show it.
Bytes readinessBody(uint8_t flags, uint64_t since, size_t extra) {
  Bytes b;
  for (uint64_t v : {10u, 8u, 1u, 2u, 0u, 4096u}) put_u64(b, v);
  put_u8(b, flags);
  put_u64(b, 3);
  put_u64(b, since);
  b.resize(b.size() + extra, 0x5A);
  return b;
}

TEST(DecodeReadiness, FirstSixtyFiveBytes) {
  auto r = decodeReadiness(readinessBody(0x01, 1500, 40));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Readiness{10, 8, 1, 2, 0, 4096, true, false, 3, 1.5}));
  // In 0x06 the bit 0x01 is clear, 0x02 is set and 0x04 is one the decoder does not look at. The
  // largest time stands for no pass yet.
  auto never = decodeReadiness(readinessBody(0x06, UINT64_MAX, 0));
  ASSERT_TRUE(never);
  EXPECT_FALSE(never->complete);
  EXPECT_TRUE(never->cannotVerify);
  EXPECT_EQ(never->sinceLastPass, std::nullopt);
  Bytes short_ = readinessBody(0, 0, 0);
  short_.pop_back();
  EXPECT_FALSE(decodeReadiness(short_));
}

TEST(NameFromMetadata, ReadsTheDaemonsMetadataRecord) {
  Bytes b;
  wire::put_metadata(b, {10, 2, 0, "notes.txt", 1, 5, 0, 0, 0});
  EXPECT_EQ(nameFromMetadata(b), "notes.txt");
  Bytes nameless;
  wire::put_metadata(nameless, {10, 2, 0, "", 1, 5, 0, 0, 0});
  EXPECT_FALSE(nameFromMetadata(nameless));
  // The length still announces nine bytes of "notes.txt" but only "not" remains, and a shortened
  // name must not be returned.
  Bytes cut(b.begin(), b.begin() + 19 + 3);
  EXPECT_FALSE(nameFromMetadata(cut));
}

TEST(RestoreRequests, Payloads) {
  // The single zero byte sits between the id and the destination, and each text carries its own
  // two-byte length.
  Bytes expected;
  put_u64(expected, 7);
  put_u8(expected, 0);
  put_u16(expected, 2);
  expected.insert(expected.end(), {'/', 'a'});
  put_u16(expected, 1);
  expected.push_back('L');
  EXPECT_EQ(restoreToRequest(7, "/a", "L"), expected);
  Bytes v;
  put_u64(v, 5000);
  put_u16(v, 2);
  v.insert(v.end(), {'/', 'f'});
  EXPECT_EQ(versionsRequest("/f", 5000), v);
}

// A stand-in that answers the search with a fixed result and records what it was sent.
struct ScriptedSearch : DaemonRequesting {
  Result<Bytes, DaemonError> answer = Bytes{};
  // Changed inside a const method, hence mutable. The payload is copied because the view need not
  // outlive the call.
  mutable std::vector<std::pair<DaemonOp, Bytes>> sent;
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    sent.emplace_back(op, Bytes(payload.begin(), payload.end()));
    return answer;
  }
};

TEST(SearchDrive, EveryOutcome) {
  Bytes word;
  put_u64(word, 0x0000013FFFFFFFEFull);
  Bytes noSearch;
  // Clears only the bit 0x40, which gives 1374389534639, the number quoted in the expected text
  // below.
  put_u64(noSearch, 0x0000013FFFFFFFEFull & ~uint64_t{0x40});
  const Bytes emptyPage = searchBody(0, {});
  Bytes trailing = emptyPage;
  trailing.push_back(0);
  const DaemonError refused{DaemonError::daemonError, "no"};
  struct Case {
    Result<Bytes, DaemonError> capabilities;
    Result<Bytes, DaemonError> search;
    SearchOutcome outcome;
    size_t requests;
  };
  // The first three cases are settled by the capabilities reply alone, so nothing may be sent. The
  // seven-byte reply is one short of the eight-byte bitmap, and the trailing page is 12 + 1 = 13
  // bytes.
  const Case cases[] = {
      {Err(DaemonError{DaemonError::notConnected}), emptyPage,
       {SearchOutcome::unsupported, 0, {}, "capabilities refused: notConnected"}, 0},
      {Bytes(7, 0), emptyPage, {SearchOutcome::failed, 0, {}, "capabilities reply did not decode (7 bytes)"}, 0},
      {noSearch, emptyPage,
       {SearchOutcome::unsupported, 0, {}, "capability bitmap 1374389534639 does not carry CAP_SEARCH"}, 0},
      {word, Err(refused), {SearchOutcome::failed, 0, {}, "search refused: daemonError(\"no\")"}, 1},
      {word, trailing, {SearchOutcome::failed, 0, {}, "search reply did not decode (13 bytes)"}, 1},
      {word, searchBody(4, {{3, 1, 2, 9, 8, "x"}}), {SearchOutcome::found, 4, {{3, 1, 2, 9, 8, "x"}}, ""}, 1},
  };
  for (const Case& c : cases) {
    ScriptedSearch client;
    client.answer = c.search;
    const SearchOutcome got = searchDrive(c.capabilities, client, "q", 0, 0, 12);
    EXPECT_EQ(got, c.outcome) << got.text;
    // Asserted, not just expected, because the lines below index the first request.
    ASSERT_EQ(client.sent.size(), c.requests);
    if (c.requests) {
      EXPECT_EQ(client.sent[0].first, DaemonOp::search);
      EXPECT_EQ(client.sent[0].second, searchRequest("q", 0, 0, 12));
    }
  }
}

}  // namespace
}  // namespace pelk::app
