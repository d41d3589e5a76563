#include "smb/server/dispatch/compound.h"

#include <gtest/gtest.h>

#include "smb/server/dispatch/testing/raw_requests.h"

namespace pelk::smb {
namespace {

using testing::Bytes;
using testing::RawRequest;

constexpr uint16_t kRead = 8;
constexpr uint16_t kClose = 6;
constexpr uint16_t kCreate = 5;
constexpr uint16_t kQueryInfo = 16;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

std::array<uint8_t, 16> file_id(uint8_t fill) {
  std::array<uint8_t, 16> id;
  id.fill(fill);
  return id;
}

// Two plain requests, the second starting at offset 120 (a padded 113-byte READ).
Bytes two_requests() {
  const RawRequest first{.command = kRead, .message_id = 1, .body = testing::read_body(file_id(1))};
  const RawRequest second{.command = kClose, .message_id = 2, .body = testing::close_body(file_id(1))};
  const RawRequest both[] = {first, second};
  return testing::compound(both);
}

struct BrokenFrame {
  const char* what;
  Bytes frame;
  CompoundFault::Kind kind;
};

TEST(SplitCompound, AStructuralFaultAnywhereRefusesTheWholeFrame) {
  auto next_past_end = two_requests();
  put32(next_past_end, 120 + 20, 1000);
  auto next_under_header = two_requests();
  put32(next_under_header, 20, 40);
  auto short_tail = two_requests();
  short_tail.resize(120 + 63);
  auto bad_magic = two_requests();
  bad_magic[120] = 0xFF;
  auto bad_size = two_requests();
  bad_size[120 + 4] = 65;

  const BrokenFrame cases[] = {
      {"second NextCommand past the end", next_past_end, CompoundFault::BadNextCommand},
      {"first NextCommand inside its own header", next_under_header, CompoundFault::BadNextCommand},
      {"tail under 64 bytes", short_tail, CompoundFault::TailTooShort},
      {"second header with a bad magic", bad_magic, CompoundFault::BadHeader},
      {"second header with structure size 65", bad_size, CompoundFault::BadHeader},
  };
  for (const auto& c : cases) {
    auto split = split_compound(c.frame);
    ASSERT_FALSE(split.ok()) << c.what;
    EXPECT_EQ(split.error().kind, c.kind) << c.what;
  }
}

TEST(SplitCompound, TheFaultNamesWhatTheWarningShows) {
  auto frame = two_requests();
  put32(frame, 120 + 20, 1000);
  auto split = split_compound(frame);
  ASSERT_FALSE(split.ok());
  EXPECT_EQ(split.error().message(), "invalid compound NextCommand");
  EXPECT_EQ(split.error().next, 1000u);
  EXPECT_EQ(split.error().remaining, frame.size() - 120);
}

TEST(SplitCompound, AnUnknownCommandIsKeptInItsPlace) {
  const RawRequest read{.command = kRead, .message_id = 1, .body = testing::read_body(file_id(1))};
  const RawRequest unknown{.command = 0xFF, .message_id = 2, .body = {9, 0, 0, 0, 0, 0, 0, 0, 0}};
  const RawRequest both[] = {read, unknown};
  auto split = split_compound(testing::compound(both));
  ASSERT_TRUE(split.ok());
  ASSERT_EQ(split->size(), 2u);
  EXPECT_TRUE((*split)[0].known_command);
  EXPECT_FALSE((*split)[1].known_command);
  EXPECT_EQ(static_cast<uint16_t>((*split)[1].header.command), 0xFF);
  EXPECT_EQ((*split)[1].header.message_id, 2u);
  EXPECT_EQ((*split)[0].bytes.size(), 120u);
}

// CREATE + QUERY_INFO + CLOSE, the last two related with all-0xFF ids, as clients send them.
struct RelatedChain {
  Smb2Header headers[3];
  Bytes requests[3];
};

RelatedChain related_chain() {
  const RawRequest requests[] = {
      {.command = kCreate, .message_id = 1, .session_id = 5, .tree_id = 3, .body = Bytes(57, 0)},
      {.command = kQueryInfo, .message_id = 2, .session_id = ~0ull, .tree_id = ~0u, .flags = kFlagRelatedOperations,
       .body = testing::query_info_body(testing::kRelatedFileId)},
      {.command = kClose, .message_id = 3, .session_id = ~0ull, .tree_id = ~0u, .flags = kFlagRelatedOperations,
       .body = testing::close_body(testing::kRelatedFileId)},
  };
  RelatedChain chain;
  for (int i = 0; i < 3; ++i) {
    chain.requests[i] = requests[i].bytes();
    chain.headers[i] = Smb2Header::parse(chain.requests[i])->header;
  }
  return chain;
}

Bytes create_response(uint32_t status, uint8_t id_fill) {
  Bytes response(144 + 8, 0);
  put32(response, 8, status);
  std::fill(response.begin() + 128, response.begin() + 144, id_fill);
  return response;
}

TEST(RelatedIds, RelatedRequestsTakeTheCreatesFileIdAndTheEarlierIds) {
  auto chain = related_chain();
  RelatedIds related;
  related.inherit(chain.headers[0]);
  related.saw_create_response(create_response(0, 0x42));
  const size_t file_id_at[] = {0, 88, 72};
  for (int i = 1; i < 3; ++i) {
    related.inherit(chain.headers[i]);
    EXPECT_EQ(chain.headers[i].session_id, 5u);
    EXPECT_EQ(std::get<SyncForm>(chain.headers[i].form).tree_id, 3u);
    Bytes storage;
    const auto rewritten = related.rewritten(chain.headers[i], chain.requests[i], storage);
    auto reparsed = Smb2Header::parse(rewritten);
    ASSERT_TRUE(reparsed.ok());
    EXPECT_EQ(reparsed->header.session_id, 5u);
    EXPECT_EQ(std::get<SyncForm>(reparsed->header.form).tree_id, 3u);
    EXPECT_EQ(Bytes(rewritten.begin() + file_id_at[i], rewritten.begin() + file_id_at[i] + 16), Bytes(16, 0x42));
    // What was received is left as the client signed it.
    EXPECT_EQ(Bytes(chain.requests[i].begin() + file_id_at[i], chain.requests[i].begin() + file_id_at[i] + 16),
              Bytes(16, 0xFF));
  }
}

TEST(RelatedIds, AFailedCreateLeavesTheRelatedFileIdAsSent) {
  auto chain = related_chain();
  RelatedIds related;
  related.inherit(chain.headers[0]);
  related.saw_create_response(create_response(0xC0000034, 0x42));
  related.inherit(chain.headers[1]);
  Bytes storage;
  const auto rewritten = related.rewritten(chain.headers[1], chain.requests[1], storage);
  EXPECT_EQ(Bytes(rewritten.begin() + 88, rewritten.begin() + 104), Bytes(16, 0xFF));
}

TEST(RelatedIds, AnUnrelatedRequestKeepsItsOwnIdsAndBytes) {
  auto chain = related_chain();
  RelatedIds related;
  related.inherit(chain.headers[0]);
  related.saw_create_response(create_response(0, 0x42));
  chain.headers[2].flags = 0;
  related.inherit(chain.headers[2]);
  EXPECT_EQ(chain.headers[2].session_id, ~0ull);
  Bytes storage;
  const auto rewritten = related.rewritten(chain.headers[2], chain.requests[2], storage);
  EXPECT_EQ(rewritten.data(), chain.requests[2].data());
}

}  // namespace
}  // namespace pelk::smb
