/*
 * Checks the header, the signing decision and the signed bytes of a response against requests and
 * answers built by hand. Small helpers make a key, a request and a SESSION_SETUP answer; a table
 * drives the signing decision, the header tests compare single fields, and the last test encodes
 * whole messages and verifies them with the session's key. No connection is needed, because the
 * functions under test take what they use as arguments.
 */
#include "smb/server/dispatch/response_encoding.h"

#include <gtest/gtest.h>

#include "smb/protocol/auth/signing.h"
#include "smb/server/handlers/nt_status.h"

namespace pelk::smb {
namespace {

SecretKey key_of(uint8_t fill) {
  std::array<uint8_t, 16> raw;
  raw.fill(fill);
  return SecretKey(raw);
}

// The ids and credit values differ from each other, so a field copied to the wrong place shows in
// the header tests. The form is the sync one with tree 4 even when `flags` holds ASYNC_COMMAND; a
// caller that wants the async form sets it afterwards.
Smb2Header request(Command command, uint32_t flags, uint64_t session_id) {
  Smb2Header h;
  h.command = command;
  h.flags = flags;
  h.session_id = session_id;
  h.message_id = 9;
  h.credits = 31;
  h.credit_charge = 2;
  h.form = SyncForm{0xFEFF, 4};
  return h;
}

// The body has the layout of a SESSION_SETUP response: StructureSize 9, the session flags at byte
// 2, then a buffer offset of 72 (64 header bytes and 8 of body) and length 0. Only the low byte of
// `session_flags` is kept; its bit 0 marks a guest.
HandlerResponse setup_done(uint16_t session_flags) {
  HandlerResponse r;
  r.body = {9, 0, uint8_t(session_flags), 0, 72, 0, 0, 0};
  return r;
}

struct SigningCase {
  const char* what;
  Smb2Header request;
  HandlerResponse response;
  std::optional<SigningSession> session;
  bool signs;
};

TEST(ResponseIsSigned, OnlyForNamedSessionsWithAKeyWhenTheRequestWasSignedOrASetupSucceeded) {
  const SigningSession named{false, key_of(1)};
  const SigningSession anonymous{true, key_of(1)};
  const SigningSession keyless{false, SecretKey()};
  HandlerResponse no_signing = HandlerResponse::err(0);
  no_signing.no_signing = true;
  HandlerResponse other_session = HandlerResponse::err(0);
  // The answer's own id replaces the request's 5, so the rule for SessionId 0 has to look at the
  // id the response will carry.
  other_session.session_id = 0;

  // Down to the all-zero key, each row changes one thing from the first, so a failing row points
  // at one rule. The setup rows drop the request's SIGNED flag, which leaves the outcome of the
  // setup to decide.
  const SigningCase cases[] = {
      {"signed request", request(Command::Read, kFlagSigned, 5), HandlerResponse::err(0), named, true},
      {"failed signed request", request(Command::Read, kFlagSigned, 5), HandlerResponse::err(STATUS_FILE_CLOSED), named,
       true},
      {"unsigned request", request(Command::Read, 0, 5), HandlerResponse::err(0), named, false},
      {"no_signing", request(Command::Read, kFlagSigned, 5), no_signing, named, false},
      {"SessionId 0", request(Command::Read, kFlagSigned, 0), HandlerResponse::err(0), named, false},
      {"answer naming SessionId 0", request(Command::Read, kFlagSigned, 5), other_session, named, false},
      {"session not found", request(Command::Read, kFlagSigned, 5), HandlerResponse::err(0), std::nullopt, false},
      {"anonymous session", request(Command::Read, kFlagSigned, 5), HandlerResponse::err(0), anonymous, false},
      {"all-zero key", request(Command::Read, kFlagSigned, 5), HandlerResponse::err(0), keyless, false},
      {"unsigned successful setup", request(Command::SessionSetup, 0, 5), setup_done(0), named, true},
      {"unsigned guest setup", request(Command::SessionSetup, 0, 5), setup_done(1), named, false},
      {"unsigned setup leg", request(Command::SessionSetup, 0, 5),
       HandlerResponse::err(STATUS_MORE_PROCESSING_REQUIRED), named, false},
  };
  for (const auto& c : cases) EXPECT_EQ(response_is_signed(c.request, c.response, c.session), c.signs) << c.what;
}

TEST(ResponseHeader, CopiesTheRequestAndAppliesTheAnswer) {
  auto sync = response_header(request(Command::Read, kFlagRelatedOperations | kFlagSigned, 5),
                              HandlerResponse::err(STATUS_FILE_CLOSED));
  // SIGNED is not carried over from the request, while RELATED_OPERATIONS is.
  EXPECT_EQ(sync.flags, kFlagServerToRedir | kFlagRelatedOperations);
  EXPECT_EQ(sync.status, STATUS_FILE_CLOSED);
  // The answer names no tree, so the request's 4 stays; the 0xFEFF before it is not echoed.
  EXPECT_EQ(sync.form, (std::variant<SyncForm, AsyncForm>(SyncForm{0, 4})));
  EXPECT_EQ(sync.credits, 31);
  EXPECT_EQ(sync.credit_charge, 2);
  EXPECT_EQ(sync.message_id, 9u);

  HandlerResponse with_tree = HandlerResponse::err(0);
  with_tree.tree_id = 8;
  with_tree.session_id = 6;
  auto named = response_header(request(Command::TreeConnect, 0, 5), with_tree);
  EXPECT_EQ(std::get<SyncForm>(named.form).tree_id, 8u);
  EXPECT_EQ(named.session_id, 6u);

  // An async request header holds an async id where the tree id would be, so a sync answer to it
  // has no tree id to copy and carries 0.
  auto async_request = request(Command::Read, kFlagAsyncCommand, 5);
  async_request.form = AsyncForm{77};
  EXPECT_EQ(std::get<SyncForm>(response_header(async_request, HandlerResponse::err(0)).form).tree_id, 0u);
}

TEST(ResponseHeader, AnInterimGrantsTheCreditsAndTheAsyncFinalNone) {
  HandlerResponse interim = HandlerResponse::err(STATUS_PENDING);
  interim.async_id = 12;
  HandlerResponse final_answer = HandlerResponse::err(STATUS_NOTIFY_ENUM_DIR);
  final_answer.async_id = 12;
  // Both answers are made from this one request for 31 credits, so the pair grants 31 and 0 and
  // not 62.
  const auto req = request(Command::ChangeNotify, 0, 5);
  const auto first = response_header(req, interim);
  const auto last = response_header(req, final_answer);
  EXPECT_EQ(first.flags & kFlagAsyncCommand, kFlagAsyncCommand);
  EXPECT_EQ(first.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{12})));
  EXPECT_EQ(first.credits, 31);
  EXPECT_EQ(last.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{12})));
  EXPECT_EQ(last.credits, 0);
}

TEST(EncodeResponse, ASignedResponseVerifiesWithTheSessionsKey) {
  const SigningSession named{false, key_of(3)};
  for (bool aes : {false, true}) {
    auto bytes = encode_response(request(Command::Read, kFlagSigned, 5), HandlerResponse::err(0), named, aes);
    // 64 header bytes and the 9-byte error body.
    ASSERT_EQ(bytes.size(), 64u + 9u);
    EXPECT_TRUE(bytes[16] & kFlagSigned);
    EXPECT_TRUE(sign::verify(bytes, named.signing_key.bytes(), aes).ok()) << aes;
    // Verifying with the other algorithm has to fail, which shows that `aes` really selects how
    // the message is signed.
    EXPECT_FALSE(sign::verify(bytes, named.signing_key.bytes(), !aes).ok()) << aes;
  }
}

}  // namespace
}  // namespace pelk::smb
