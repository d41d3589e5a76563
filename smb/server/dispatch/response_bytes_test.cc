// The header and signing rules every response goes out under, as dispatch relies on them for
// refusals, interims and the related answers of a compound.
#include "smb/server/handlers/response_bytes.h"

#include <gtest/gtest.h>

#include "smb/protocol/auth/signing.h"
#include "smb/server/dispatch/dispatch.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

using testing::run_awaitable;

SecretKey key_of(uint8_t fill) {
  std::array<uint8_t, 16> raw;
  raw.fill(fill);
  return SecretKey(raw);
}

constexpr uint64_t kNamed = 5;
constexpr uint64_t kAnonymous = 6;
constexpr uint64_t kKeyless = 7;
constexpr uint64_t kUnknown = 8;

std::shared_ptr<Connection> connection_with_sessions(bool smb3) {
  auto conn = Connection::make({}, 65536, 65536);
  conn->is_smb3 = smb3;
  auto sessions = conn->sessions.write();
  sessions->emplace(kNamed, make_session(Identity{Identity::Kind::User, "bench", "WORKGROUP"}, kNamed, key_of(2),
                                         key_of(3)));
  sessions->emplace(kAnonymous, make_session(Identity{}, kAnonymous, SecretKey(), key_of(3)));
  sessions->emplace(kKeyless, make_session(Identity{Identity::Kind::User, "bench", ""}, kKeyless, key_of(2),
                                           SecretKey()));
  return conn;
}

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

HandlerResponse setup_done(uint16_t session_flags) {
  HandlerResponse r;
  r.body = {9, 0, uint8_t(session_flags), 0, 72, 0, 0, 0};
  return r;
}

Smb2Header header_of(const Bytes& b) { return Smb2Header::parse(b)->header; }

struct SigningCase {
  const char* what;
  Smb2Header request;
  HandlerResponse response;
  bool signs;
};

TEST(BuildResponseBytes, SignsOnlyForNamedSessionsWithAKeyWhenTheRequestWasSignedOrALogonCompleted) {
  auto conn = connection_with_sessions(true);
  HandlerResponse no_signing = HandlerResponse::err(0);
  no_signing.no_signing = true;
  HandlerResponse to_session_0 = HandlerResponse::err(0);
  to_session_0.session_id = 0;

  const SigningCase cases[] = {
      {"signed request", request(Command::Read, kFlagSigned, kNamed), HandlerResponse::err(0), true},
      {"failed signed request", request(Command::Read, kFlagSigned, kNamed), HandlerResponse::err(STATUS_FILE_CLOSED),
       true},
      {"unsigned request", request(Command::Read, 0, kNamed), HandlerResponse::err(0), false},
      {"no_signing", request(Command::Read, kFlagSigned, kNamed), no_signing, false},
      {"SessionId 0", request(Command::Read, kFlagSigned, 0), HandlerResponse::err(0), false},
      {"answer naming SessionId 0", request(Command::Read, kFlagSigned, kNamed), to_session_0, false},
      {"session not found", request(Command::Read, kFlagSigned, kUnknown), HandlerResponse::err(0), false},
      {"anonymous session", request(Command::Read, kFlagSigned, kAnonymous), HandlerResponse::err(0), false},
      {"all-zero key", request(Command::Read, kFlagSigned, kKeyless), HandlerResponse::err(0), false},
      {"unsigned successful logon", request(Command::SessionSetup, 0, kNamed), setup_done(0), true},
      {"unsigned guest logon", request(Command::SessionSetup, 0, kNamed), setup_done(1), false},
      {"unsigned logon leg", request(Command::SessionSetup, 0, kNamed),
       HandlerResponse::err(STATUS_MORE_PROCESSING_REQUIRED), false},
  };
  for (const auto& c : cases) {
    const Bytes bytes = run_awaitable(build_response_bytes(*conn, c.request, c.response));
    ASSERT_GE(bytes.size(), 64u) << c.what;
    EXPECT_EQ(bool(bytes[16] & kFlagSigned), c.signs) << c.what;
    if (c.signs) {
      EXPECT_TRUE(sign::verify(bytes, key_of(3).bytes(), true).ok()) << c.what;
    }
  }
}

TEST(BuildResponseBytes, TheSignatureFollowsTheDialect) {
  for (bool smb3 : {false, true}) {
    auto conn = connection_with_sessions(smb3);
    const Bytes bytes =
        run_awaitable(build_response_bytes(*conn, request(Command::Read, kFlagSigned, kNamed), HandlerResponse::err(0)));
    EXPECT_TRUE(sign::verify(bytes, key_of(3).bytes(), smb3).ok()) << smb3;
    EXPECT_FALSE(sign::verify(bytes, key_of(3).bytes(), !smb3).ok()) << smb3;
  }
}

TEST(BuildResponseBytes, CopiesTheRequestAndAppliesTheAnswer) {
  auto conn = connection_with_sessions(false);
  auto sync = header_of(run_awaitable(build_response_bytes(
      *conn, request(Command::Read, kFlagRelatedOperations | kFlagSigned, kUnknown), HandlerResponse::err(STATUS_FILE_CLOSED))));
  EXPECT_EQ(sync.flags, kFlagServerToRedir | kFlagRelatedOperations);
  EXPECT_EQ(sync.status, STATUS_FILE_CLOSED);
  EXPECT_EQ(sync.form, (std::variant<SyncForm, AsyncForm>(SyncForm{0, 4})));
  EXPECT_EQ(sync.credits, 31);
  EXPECT_EQ(sync.credit_charge, 2);
  EXPECT_EQ(sync.message_id, 9u);

  HandlerResponse with_tree = HandlerResponse::err(0);
  with_tree.tree_id = 8;
  with_tree.session_id = 6;
  auto named = header_of(run_awaitable(build_response_bytes(*conn, request(Command::TreeConnect, 0, 5), with_tree)));
  EXPECT_EQ(std::get<SyncForm>(named.form).tree_id, 8u);
  EXPECT_EQ(named.session_id, 6u);

  auto async_request = request(Command::Read, kFlagAsyncCommand, 5);
  async_request.form = AsyncForm{77};
  auto from_async = header_of(run_awaitable(build_response_bytes(*conn, async_request, HandlerResponse::err(0))));
  EXPECT_EQ(std::get<SyncForm>(from_async.form).tree_id, 0u);
}

TEST(InterimBytes, AnAsyncPendingThatGrantsTheRequestsCredits) {
  auto conn = connection_with_sessions(true);
  const Bytes bytes = run_awaitable(interim_bytes(*conn, request(Command::Close, kFlagSigned, kNamed), 12));
  const auto h = header_of(bytes);
  EXPECT_EQ(h.status, STATUS_PENDING);
  EXPECT_EQ(h.flags & kFlagAsyncCommand, kFlagAsyncCommand);
  EXPECT_EQ(h.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{12})));
  EXPECT_EQ(h.credits, 31);
  EXPECT_EQ(bytes.size(), 64u + 9u);
  EXPECT_TRUE(sign::verify(bytes, key_of(3).bytes(), true).ok());
}

}  // namespace
}  // namespace pelk::smb
