/*
 * Checks how compound frames are split and how related requests inherit ids, on well-formed
 * requests from the raw request helpers that single tests then patch at fixed offsets. The split
 * tests break one field at a time and look at the fault, or at the requests kept. The RelatedIds
 * tests stand in for the dispatcher and call inherit before rewritten, since rewritten copies the
 * ids that inherit put in the header; a saw call supplies the FileId that a later request takes.
 */
#include "smb/server/dispatch/compound.h"

#include <gtest/gtest.h>

#include "smb/protocol/writer.h"
#include "smb/server/dispatch/testing/raw_requests.h"

namespace pelk::smb {
namespace {

using testing::RequestIds;

// Writes the low byte first, as SMB2 fields are laid out: 1000 becomes E8 03 00 00. The four bytes
// from `at` must already exist.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

constexpr FileId kOpen{1, 1};

// Two plain requests, the second starting at offset 112 (a 112-byte READ).
Bytes two_requests() {
  return testing::compound({testing::on_file(Command::Read, kOpen, 1), testing::on_file(Command::Close, kOpen, 2)});
}

// `what` names the case when an expectation fails, since all cases share one loop.
struct BrokenFrame {
  const char* what;
  Bytes frame;
  CompoundFault::Kind kind;
};

TEST(SplitCompound, AStructuralFaultAnywhereRefusesTheWholeFrame) {
  auto next_past_end = two_requests();
  // 112 is the start of the second header and 20 the place of NextCommand within it.
  put32(next_past_end, 112 + 20, 1000);
  auto next_under_header = two_requests();
  // 40 is not zero, so it does not mean the last request, yet it is less than the 64 bytes of the
  // header it sits in.
  put32(next_under_header, 20, 40);
  auto short_tail = two_requests();
  // Leaves the second request 63 bytes, one short of a header.
  short_tail.resize(112 + 63);
  auto bad_magic = two_requests();
  bad_magic[112] = 0xFF;
  auto bad_size = two_requests();
  // The structure size sits at offset 4 and must be 64; changing its low byte is enough to make
  // the header unsound.
  bad_size[112 + 4] = 65;

  const BrokenFrame cases[] = {
      {"second NextCommand past the end", next_past_end, CompoundFault::BadNextCommand},
      {"first NextCommand inside its own header", next_under_header, CompoundFault::BadNextCommand},
      {"tail under 64 bytes", short_tail, CompoundFault::TailTooShort},
      {"second header with a bad magic", bad_magic, CompoundFault::BadHeader},
      {"second header with structure size 65", bad_size, CompoundFault::BadHeader},
  };
  for (const auto& c : cases) {
    auto split = split_compound(c.frame);
    // In four of the five cases the first request is sound, so an error here shows that a valid
    // prefix is not handed out.
    ASSERT_FALSE(split.ok()) << c.what;
    EXPECT_EQ(split.error().kind, c.kind) << c.what;
  }
}

TEST(SplitCompound, TheFaultNamesWhatTheWarningShows) {
  auto frame = two_requests();
  put32(frame, 112 + 20, 1000);
  auto split = split_compound(frame);
  ASSERT_FALSE(split.ok());
  EXPECT_EQ(split.error().message(), "invalid compound NextCommand");
  EXPECT_EQ(split.error().next, 1000u);
  // `remaining` counts from the header at fault, not from the start of the frame.
  EXPECT_EQ(split.error().remaining, frame.size() - 112);
}

// 0xFF lies above the last known command. The parser is given code 0 in its place, so the test
// checks both that 0xFF comes back and that the message id was still read from the same header.
TEST(SplitCompound, AnUnknownCommandIsKeptInItsPlace) {
  auto unknown = testing::request(static_cast<Command>(0xFF), RequestIds{1, 1, 2}, Bytes(9, 0));
  auto split = split_compound(testing::compound({testing::on_file(Command::Read, kOpen, 1), unknown}));
  ASSERT_TRUE(split.ok());
  ASSERT_EQ(split->size(), 2u);
  EXPECT_TRUE((*split)[0].known_command);
  EXPECT_FALSE((*split)[1].known_command);
  EXPECT_EQ(static_cast<uint16_t>((*split)[1].header.command), 0xFF);
  EXPECT_EQ((*split)[1].header.message_id, 2u);
  EXPECT_EQ((*split)[0].bytes.size(), 112u);
}

// CREATE + QUERY_INFO + CLOSE, the last two related with all-0xFF ids, as clients send them.
struct RelatedChain {
  Smb2Header headers[3];
  Bytes requests[3];
};

RelatedChain related_chain() {
  // Session, tree and message id, in that order; the first two are all ones, the mark for an
  // inherited id.
  const RequestIds related{~0ull, ~0u, 0};
  const Bytes requests[] = {
      testing::request(Command::Create, RequestIds{5, 3, 1}, testing::create_body(1, 1, 0)),
      testing::with_flags(testing::request(Command::QueryInfo, related,
                                           testing::body_with_file(Command::QueryInfo, testing::kRelatedFileId)),
                          kFlagRelatedOperations),
      testing::with_flags(
          testing::request(Command::Close, related, testing::body_with_file(Command::Close, testing::kRelatedFileId)),
          kFlagRelatedOperations),
  };
  RelatedChain chain;
  for (int i = 0; i < 3; ++i) {
    chain.requests[i] = requests[i];
    chain.headers[i] = Smb2Header::parse(chain.requests[i])->header;
  }
  return chain;
}

// A response eight bytes over the 144-byte minimum, with the status at offset 8 and the FileId in
// bytes 128 to 143. One repeated fill byte makes that id easy to recognise after it has been
// copied.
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
  // FileId offsets with the 64-byte header included: QUERY_INFO has it 24 bytes into its body,
  // CLOSE 8 bytes. The entry for the CREATE is a filler, as the loop starts at 1.
  const size_t file_id_at[] = {0, 88, 72};
  for (int i = 1; i < 3; ++i) {
    related.inherit(chain.headers[i]);
    // For the CLOSE, the 5 comes by way of the QUERY_INFO, whose filled-in header was the last one
    // remembered.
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
  // The response still carries an id of 0x42 bytes, so the test fails if the status is ignored and
  // that id is taken.
  related.saw_create_response(create_response(0xC0000034, 0x42));
  related.inherit(chain.headers[1]);
  Bytes storage;
  const auto rewritten = related.rewritten(chain.headers[1], chain.requests[1], storage);
  EXPECT_EQ(Bytes(rewritten.begin() + 88, rewritten.begin() + 104), Bytes(16, 0xFF));
}

TEST(RelatedIds, ARelatedRequestTakesTheFileIdTheRequestBeforeItNamed) {
  // FLUSH of an open made in an earlier frame, then QUERY_INFO and CLOSE related to it: each
  // inherits the FLUSH's FileId, the last through the one before it.
  auto chain = related_chain();
  const FileId earlier{7, 9};
  chain.requests[0] = testing::request(Command::Flush, RequestIds{5, 3, 1}, testing::body_with_file(Command::Flush, earlier));
  chain.headers[0] = Smb2Header::parse(chain.requests[0])->header;
  // The FileId in its wire form, to compare with the bytes found in the rewritten requests.
  Bytes expected;
  Writer w(expected);
  earlier.write(w);
  RelatedIds related;
  const size_t file_id_at[] = {0, 88, 72};
  for (int i = 0; i < 3; ++i) {
    related.inherit(chain.headers[i]);
    Bytes storage;
    const auto rewritten = related.rewritten(chain.headers[i], chain.requests[i], storage);
    // Must be given the rewritten bytes. The QUERY_INFO as received holds sixteen 0xFF bytes, and
    // remembering those would leave the CLOSE without the FLUSH's id.
    related.saw_request(chain.headers[i].command, rewritten);
    if (i == 0) continue;
    EXPECT_EQ(Bytes(rewritten.begin() + file_id_at[i], rewritten.begin() + file_id_at[i] + 16), expected);
  }
}

TEST(RelatedIds, AnUnrelatedRequestKeepsItsOwnIdsAndBytes) {
  auto chain = related_chain();
  RelatedIds related;
  related.inherit(chain.headers[0]);
  related.saw_create_response(create_response(0, 0x42));
  // The ids stay all ones and a FileId is known, so only the missing flag can keep them from being
  // replaced.
  chain.headers[2].flags = 0;
  related.inherit(chain.headers[2]);
  EXPECT_EQ(chain.headers[2].session_id, ~0ull);
  Bytes storage;
  const auto rewritten = related.rewritten(chain.headers[2], chain.requests[2], storage);
  // Comparing addresses shows that the received bytes themselves come back, not an equal copy in
  // `storage`.
  EXPECT_EQ(rewritten.data(), chain.requests[2].data());
}

}  // namespace
}  // namespace pelk::smb
