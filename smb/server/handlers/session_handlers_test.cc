// NEGOTIATE, SESSION_SETUP and LOGOFF run on request bytes as clients send them.
#include <gtest/gtest.h>

#include "smb/protocol/auth/kdf.h"
#include "smb/protocol/auth/message_signature.h"
#include "smb/protocol/auth/signing.h"
#include "smb/protocol/auth/spnego.h"
#include "smb/protocol/auth/testing/ntlm_client.h"
#include "smb/server/handlers/negotiate.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/log_capture.h"

namespace pelk::smb {
namespace {

using testing::HandlerRig;
using testing::LogonClient;
using testing::request;

Bytes negotiate_request(std::vector<uint16_t> dialects, uint64_t mid = 0) {
  return request({.command = Command::Negotiate, .message_id = mid}, testing::negotiate_body(dialects));
}
Bytes setup_request(std::span<const uint8_t> token, uint64_t sid = 0, uint64_t mid = 1) {
  return request({.command = Command::SessionSetup, .message_id = mid, .session_id = sid},
                 testing::session_setup_body(token));
}

// Reads a little-endian 16-bit field. There is no bounds check, so the buffer must hold at least
// at + 2 bytes.
uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Each case offers a dialect list and checks the choice in two places: the state kept on the
// connection and the fields of the response body. The order of the offer must not matter, and
// codes the server does not speak are passed over: 0x0300 with 0x0301 gives 0x0300.
TEST(Negotiate, ChoosesTheHighestDialectItSpeaks) {
  struct Case {
    const char* name;
    std::vector<uint16_t> offered;
    uint32_t status;
    uint16_t dialect;
    bool smb3;
  };
  const Case cases[] = {
      {"every dialect, out of order", {0x0202, 0x0311, 0x0210}, STATUS_SUCCESS, 0x0311, true},
      {"the wildcard alone", {0x02FF}, STATUS_NOT_SUPPORTED, 0, false},
      {"the wildcard and 2.1", {0x02FF, 0x0210}, STATUS_SUCCESS, 0x0210, false},
      {"an unknown code passed over", {0x0300, 0x0301}, STATUS_SUCCESS, 0x0300, true},
      {"2.0.2 alone", {0x0202}, STATUS_SUCCESS, 0x0202, false},
      {"3.0.2 alone", {0x0302}, STATUS_SUCCESS, 0x0302, true},
      {"an empty list", {}, STATUS_NOT_SUPPORTED, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, because a connection that has settled on a dialect is ended by
    // another NEGOTIATE.
    HandlerRig rig;
    auto a = rig.run(negotiate_request(c.offered));
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_FALSE(a.end_connection);
    auto dialect = rig.first().conn->dialect.get();
    // A refused NEGOTIATE leaves the connection open with no dialect recorded, and there is no
    // chosen dialect in its body to check.
    if (c.status != STATUS_SUCCESS) {
      EXPECT_FALSE(dialect.has_value());
      continue;
    }
    ASSERT_TRUE(dialect.has_value());
    EXPECT_EQ(static_cast<uint16_t>(*dialect), c.dialect);
    EXPECT_EQ(rig.first().conn->is_smb3.load(), c.smb3);
    // No session exists yet at this point, so there is no key to sign the answer with.
    EXPECT_TRUE(a.response.no_signing);
    const auto body = a.response.body;
    EXPECT_EQ(u16_at(body, 4), c.dialect);
    EXPECT_EQ(u16_at(body, 2), 0x0001);  // signing enabled, never required
    EXPECT_EQ(u16_at(body, 24), 7);      // capabilities for every dialect
    // Offset 6 holds the number of negotiate contexts, which only 3.1.1 has; the other dialects
    // leave the field 0.
    EXPECT_EQ(u16_at(body, 6), c.dialect == 0x0311 ? 2 : 0);
  }
}

// Two separate servers answer the same request, and the salts in their preauthentication contexts
// must differ.
TEST(Negotiate, EverySmb311AnswerCarriesItsOwnSalt) {
  HandlerRig one, two;
  auto a = one.run(negotiate_request({0x0311}));
  auto b = two.run(negotiate_request({0x0311}));
  ASSERT_EQ(a.response.status, STATUS_SUCCESS);
  // The 32-bit offset of the context list sits at byte 60 of the body and is read as two 16-bit
  // halves. It counts from the start of the SMB2 header, which response.body does not include, so
  // kHeaderSize is taken off to get an index into the body.
  const uint32_t offset = u16_at(a.response.body, 60) | u16_at(a.response.body, 62) << 16;
  const size_t at = offset - kHeaderSize;
  // A context starts with an 8-byte header. The preauthentication data then has three 16-bit
  // fields (hash count, salt length and one hash id), so the 32 salt bytes begin 14 bytes after
  // the start of the context.
  ASSERT_GT(a.response.body.size(), at + 8 + 6 + 32);
  EXPECT_EQ(u16_at(a.response.body, at), 0x0001);  // the preauthentication context comes first
  const auto salt = [&](const Bytes& body) { return Bytes(body.begin() + at + 8 + 6, body.begin() + at + 8 + 6 + 32); };
  EXPECT_NE(salt(a.response.body), salt(b.response.body));
}

// Once a dialect is settled, the content of a second NEGOTIATE does not matter: repeating the same
// dialect, offering a higher one or offering nothing usable all end the connection.
TEST(Negotiate, AnyNegotiateAfterTheDialectIsSetEndsTheConnection) {
  struct Case {
    const char* name;
    std::vector<uint16_t> second;
  };
  const Case cases[] = {{"the same dialect", {0x0210}}, {"a higher one", {0x0311}}, {"nothing it speaks", {0x0999}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    ASSERT_EQ(rig.run(negotiate_request({0x0210})).response.status, STATUS_SUCCESS);
    auto again = rig.run(negotiate_request(c.second, 1));
    EXPECT_TRUE(again.end_connection);
    // The dialect stays as first settled, even when the second request offered a higher one.
    EXPECT_EQ(static_cast<uint16_t>(*rig.first().conn->dialect.get()), 0x0210);
  }
  // The wildcard an SMB1 offer leaves is no dialect yet: the SMB2 NEGOTIATE that follows is served.
  HandlerRig rig;
  rig.first().conn->dialect.set(Dialect::Smb2Wildcard);
  auto real = rig.run(negotiate_request({0x0202, 0x0210}));
  EXPECT_FALSE(real.end_connection);
  EXPECT_EQ(real.response.status, STATUS_SUCCESS);
}

// The whole two-leg logon, once wrapped in SPNEGO and once as bare NTLMSSP messages. The server
// has to answer in the form the client used, and both ways must end in the same kind of session,
// with a signed final answer and no exchange left behind.
TEST(SessionSetup, BenchLogsOnInSpnegoAndAsRawNtlmssp) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw NTLMSSP" : "SPNEGO");
    HandlerRig rig;
    rig.run(negotiate_request({0x0302}));
    LogonClient client(testing::kBenchUser, testing::kBenchPassword);
    auto first = rig.run(setup_request(client.first_token(raw)));
    ASSERT_EQ(first.response.status, STATUS_MORE_PROCESSING_REQUIRED);
    const uint64_t sid = *first.response.session_id;
    // The first leg already hands out the SessionId, and numbering starts at 1 on a new server.
    // The client has to send this id with its second leg.
    EXPECT_EQ(sid, 1u);
    const Bytes challenge = testing::security_buffer_of(first.response.body);
    // A raw challenge starts with the N of NTLMSSP, while a wrapped one starts with a DER tag.
    EXPECT_EQ(challenge[0] == 'N', raw);

    auto done = rig.run(setup_request(client.second_token(challenge, raw), sid, 2));
    ASSERT_EQ(done.response.status, STATUS_SUCCESS);
    EXPECT_EQ(done.response.session_id, sid);
    // Only a 3.1.1 logon names a session whose key is still to be derived from the
    // preauthentication hash; this connection speaks 3.0.2.
    EXPECT_FALSE(done.response.preauth_session.has_value());
    EXPECT_EQ(u16_at(done.response.body, 2), 0);  // not a guest
    const Bytes final_token = testing::security_buffer_of(done.response.body);
    // A raw logon has no SPNEGO state to complete, so its final answer carries no token at all.
    if (raw) {
      EXPECT_TRUE(final_token.empty());
    } else {
      auto resp = spnego::decode_resp_token(final_token);
      ASSERT_TRUE(resp.ok());
      EXPECT_EQ(resp->negState, spnego::kAcceptCompleted);
    }
    // The successful answer is signed with the 3.0.2 key the client derives from its session key.
    const SecretKey key = smb2_kdf(client.session_key().bytes(), kSigningLabel30, kSigningContext30);
    EXPECT_TRUE(testing::header_of(done.bytes).flags & kFlagSigned);
    EXPECT_TRUE(sign::verify(done.bytes, key.bytes(), true).ok());
    // A finished logon must leave no exchange on the connection and must give back the place it
    // held in the server-wide count.
    EXPECT_TRUE(rig.first().conn->auth_exchanges.read()->empty());
    EXPECT_EQ(rig.state()->incomplete_session_setups.current(), 0u);
  }
}

// The client sends no MIC, a MIC over the list it offered, or a MIC over another list. The first
// logs on without getting a MIC back, the second gets one, and the third fails although its
// password is right.
TEST(SessionSetup, AClientThatSignsTheMechanismListGetsItSignedBack) {
  using Mic = LogonClient::Mic;
  for (Mic mic : {Mic::None, Mic::OfferedList, Mic::OtherList}) {
    SCOPED_TRACE(static_cast<int>(mic));
    HandlerRig rig;
    rig.run(negotiate_request({0x0311}));
    LogonClient client(testing::kBenchUser, testing::kBenchPassword);
    auto first = rig.run(setup_request(client.first_token()));
    Bytes second = client.second_token(testing::security_buffer_of(first.response.body), false, mic);
    auto done = rig.run(setup_request(second, *first.response.session_id, 2));
    if (mic == Mic::OtherList) {
      // The list the client signed is not the one the server was offered.
      EXPECT_EQ(done.response.status, STATUS_LOGON_FAILURE);
      // The mismatch is found before the session is stored, so the failed logon leaves no session
      // behind.
      EXPECT_TRUE(rig.first().conn->sessions.read()->empty());
      continue;
    }
    ASSERT_EQ(done.response.status, STATUS_SUCCESS);
    auto resp = spnego::decode_resp_token(testing::security_buffer_of(done.response.body));
    ASSERT_TRUE(resp.ok());
    if (mic == Mic::None) {
      EXPECT_FALSE(resp->mechListMIC.has_value());
      continue;
    }
    // The expected value is computed from the client's own session key. The direction is part of
    // the input, so the server's MIC differs from the one the client sent over the same list, and
    // 0 is the sequence number of the first signed message in that direction.
    const auto expected = ntlm::message_signature(client.session_key(), LogonClient::flags(),
                                                  ntlm::Direction::ServerToClient, 0, LogonClient::offered_mech_list());
    ASSERT_TRUE(resp->mechListMIC.has_value());
    EXPECT_EQ(*resp->mechListMIC, Bytes(expected.begin(), expected.end()));
  }
}

// The 2.x dialects sign with the session key itself, 3.0 signs with a key derived from it, and
// 3.1.1 has no signing key yet when the logon handler returns.
TEST(SessionSetup, TheSigningKeyFollowsTheDialect) {
  struct Case {
    uint16_t dialect;
    bool preauth;
  };
  for (Case c : {Case{0x0202, false}, Case{0x0210, false}, Case{0x0300, false}, Case{0x0311, true}}) {
    SCOPED_TRACE(c.dialect);
    HandlerRig rig;
    const uint64_t sid = rig.log_on(c.dialect);
    SharedSession s = rig.first().conn->sessions.read()->at(sid);
    const Session& session = s->unguarded();
    if (c.dialect == 0x0311) {
      EXPECT_EQ(session.signing_key, SecretKey{});  // derived once the preauthentication hash is final
    } else if (c.dialect == 0x0300) {
      EXPECT_EQ(session.signing_key, smb2_kdf(session.session_key.bytes(), kSigningLabel30, kSigningContext30));
    } else {
      EXPECT_EQ(session.signing_key, session.session_key);
    }
  }
}

// Every refusal gives the same status, so the client cannot tell an unknown user from a wrong
// password. User names are compared with regard to case: BENCH is not bench.
TEST(SessionSetup, RefusedLogons) {
  struct Case {
    const char* name;
    std::string user, password;
    bool anonymous;
    bool public_share;
    uint32_t status;
  };
  const Case cases[] = {
      {"a wrong password", "bench", "pelk-past", false, false, STATUS_LOGON_FAILURE},
      {"the user in capitals", "BENCH", "pelk-pass", false, false, STATUS_LOGON_FAILURE},
      {"an unknown user", "guest", "pelk-pass", false, false, STATUS_LOGON_FAILURE},
      {"anonymous without a public share", "", "", true, false, STATUS_LOGON_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig(c.public_share);
    rig.run(negotiate_request({0x0210}));
    LogonClient client(c.user, c.password);
    auto first = rig.run(setup_request(client.first_token()));
    // The first leg succeeds even for a user who will be refused, because the client proves who it
    // is only in the second leg.
    const uint64_t sid = *first.response.session_id;
    const Bytes challenge = testing::security_buffer_of(first.response.body);
    // Both kinds of second leg answer the same challenge; the anonymous one carries no proof of a
    // password.
    Bytes second = c.anonymous ? client.anonymous_token(challenge) : client.second_token(challenge);
    EXPECT_EQ(rig.run(setup_request(second, sid, 2)).response.status, c.status);
    EXPECT_TRUE(rig.first().conn->sessions.read()->empty());
    // The exchange is gone either way: a retry starts over.
    EXPECT_EQ(rig.run(setup_request(client.second_token(challenge), sid, 3)).response.status,
              STATUS_USER_SESSION_DELETED);
  }
}

// With a public share on the server an anonymous logon succeeds, but the session is marked as a
// guest and its answer is not signed. That is the exception to the rule that the answer completing
// a logon is signed even when the request was not.
TEST(SessionSetup, AnAnonymousLogonWithAPublicShareIsAGuestAndUnsigned) {
  HandlerRig rig(/*public_share=*/true);
  rig.run(negotiate_request({0x0210}));
  LogonClient client("", "");
  auto first = rig.run(setup_request(client.first_token()));
  auto done = rig.run(setup_request(client.anonymous_token(testing::security_buffer_of(first.response.body)),
                                    *first.response.session_id, 2));
  ASSERT_EQ(done.response.status, STATUS_SUCCESS);
  // Offset 2 of the body holds the session flags, and 0x0001 is the guest bit.
  EXPECT_EQ(u16_at(done.response.body, 2), 0x0001);
  EXPECT_TRUE(done.response.no_signing);
  EXPECT_FALSE(testing::header_of(done.bytes).flags & kFlagSigned);
}

// Each case fails at a different stage: parsing the request, checking for an empty buffer,
// decoding SPNEGO, choosing a mechanism, or finding the exchange. The status tells those stages
// apart.
TEST(SessionSetup, MalformedAndMisplacedTokens) {
  LogonClient client(testing::kBenchUser, testing::kBenchPassword);
  // A NegTokenInit offering only Kerberos, 1.2.840.113554.1.2.2.
  const Bytes kerberos_only = testing::neg_token_init({{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x12, 0x01, 0x02, 0x02}}, std::nullopt);
  struct Case {
    const char* name;
    Bytes body;
    uint64_t sid;
    uint32_t status;
  };
  // The undecodable tokens are cut short: 60 05 announces five bytes and one follows, A1 7F
  // announces 127 and none follow. The last two cases can answer an empty challenge, because the
  // SessionId is checked before the token is authenticated: 0 is refused at once, and 9 is looked
  // up and not found.
  const Case cases[] = {
      {"a body too short to parse", Bytes{25, 0}, 0, STATUS_INVALID_PARAMETER},
      {"an empty security buffer", testing::session_setup_body({}), 0, STATUS_LOGON_FAILURE},
      {"an undecodable NegTokenInit", testing::session_setup_body(Bytes{0x60, 0x05, 0x01}), 0, STATUS_LOGON_FAILURE},
      {"an undecodable NegTokenResp", testing::session_setup_body(Bytes{0xA1, 0x7F}), 5, STATUS_LOGON_FAILURE},
      {"Kerberos only", testing::session_setup_body(kerberos_only), 0, STATUS_NOT_SUPPORTED},
      {"a second leg with SessionId 0", testing::session_setup_body(client.second_token({})), 0,
       STATUS_INVALID_PARAMETER},
      {"a second leg for no exchange", testing::session_setup_body(client.second_token({})), 9,
       STATUS_USER_SESSION_DELETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerRig rig;
    rig.run(negotiate_request({0x0210}));
    auto a = rig.run(request({.command = Command::SessionSetup, .message_id = 1, .session_id = c.sid}, c.body));
    EXPECT_EQ(a.response.status, c.status);
    // None of these requests may leave an exchange on the connection or keep a place in the
    // server-wide count.
    EXPECT_TRUE(rig.first().conn->auth_exchanges.read()->empty());
    EXPECT_EQ(rig.state()->incomplete_session_setups.current(), 0u);
  }
}

// An empty buffer is refused before the exchange is looked up, so the same SessionId can still
// finish its logon. This differs from a second leg that fails to authenticate, which uses the
// exchange up.
TEST(SessionSetup, AnEmptySecurityBufferLeavesTheExchangeItNamesAlone) {
  HandlerRig rig;
  rig.run(negotiate_request({0x0210}));
  LogonClient client(testing::kBenchUser, testing::kBenchPassword);
  auto first = rig.run(setup_request(client.first_token()));
  const uint64_t sid = *first.response.session_id;
  // This request names a live exchange but carries no token; the next one completes that exchange
  // with the challenge from the first leg.
  EXPECT_EQ(rig.run(setup_request({}, sid, 2)).response.status, STATUS_LOGON_FAILURE);
  EXPECT_EQ(rig.run(setup_request(client.second_token(testing::security_buffer_of(first.response.body)), sid, 3))
                .response.status,
            STATUS_SUCCESS);
}

// The first leg needs no dialect, since a challenge does not depend on one. The second leg does,
// because the signing key is derived according to the dialect, and the wildcard counts as not yet
// settled.
TEST(SessionSetup, ASecondLegBeforeARealNegotiateIsInvalid) {
  for (bool wildcard : {false, true}) {
    SCOPED_TRACE(wildcard ? "after the wildcard" : "before any NEGOTIATE");
    HandlerRig rig;
    if (wildcard) rig.first().conn->dialect.set(Dialect::Smb2Wildcard);
    LogonClient client(testing::kBenchUser, testing::kBenchPassword);
    auto first = rig.run(setup_request(client.first_token()));
    ASSERT_EQ(first.response.status, STATUS_MORE_PROCESSING_REQUIRED);
    auto done = rig.run(setup_request(client.second_token(testing::security_buffer_of(first.response.body)),
                                      *first.response.session_id, 2));
    EXPECT_EQ(done.response.status, STATUS_INVALID_PARAMETER);
    // The refusal comes before the session is made, so correct credentials still leave the table
    // empty.
    EXPECT_TRUE(rig.first().conn->sessions.read()->empty());
  }
}

// Fills the limit of 16 on one connection, then the limit of 64 over the whole server, and checks
// that places come back when an exchange ends by a failed second leg or by being dropped with its
// connection.
TEST(SessionSetup, UnfinishedExchangesAreCappedPerConnectionAndPerServer) {
  testing::LogCapture log(LogLevel::Warn);
  HandlerRig rig;
  LogonClient client(testing::kBenchUser, testing::kBenchPassword);
  // Each call opens a new exchange under a new SessionId on the given connection, and nothing
  // finishes it.
  auto first_leg = [&](testing::RigConnection& on) { return rig.run(setup_request(client.first_token()), &on); };

  for (int i = 0; i < 16; ++i) ASSERT_EQ(first_leg(rig.first()).response.status, STATUS_MORE_PROCESSING_REQUIRED);
  // The 17th exchange is refused by the connection's own limit, while the server has only 16 of
  // its 64 places taken.
  EXPECT_EQ(first_leg(rig.first()).response.status, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(log.count("too many incomplete SESSION_SETUP exchanges on connection limit=16"), 1u);

  // Finishing one makes room for one more.
  rig.run(negotiate_request({0x0210}));
  auto one = first_leg(rig.first());
  EXPECT_EQ(one.response.status, STATUS_INSUFFICIENT_RESOURCES);
  {
    LogonClient finishing(testing::kBenchUser, "pelk-past");
    rig.run(setup_request(finishing.second_token({}), 1, 2));  // a failed leg ends exchange 1 too
  }
  // The failed leg left 15 exchanges, so this one fits and brings the connection back to 16.
  EXPECT_EQ(first_leg(rig.first()).response.status, STATUS_MORE_PROCESSING_REQUIRED);

  // Three more connections of 16 fill the server's 64; the 65th anywhere is refused.
  std::vector<testing::RigConnection*> others;
  // The first connection holds 16 already, and 3 times 16 more makes 64.
  for (int c = 0; c < 3; ++c) others.push_back(&rig.add_connection());
  for (auto* on : others)
    for (int i = 0; i < 16; ++i) ASSERT_EQ(first_leg(*on).response.status, STATUS_MORE_PROCESSING_REQUIRED);
  EXPECT_EQ(rig.state()->incomplete_session_setups.current(), 64u);
  // This connection has no exchanges of its own, so only the server-wide limit can refuse it.
  auto& fifth = rig.add_connection();
  EXPECT_EQ(first_leg(fifth).response.status, STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(log.count("too many incomplete SESSION_SETUP exchanges on server limit=64"), 1u);

  // A connection that ends gives its places back.
  others.back()->conn->auth_exchanges.write()->clear();
  // Clearing one connection's map destroys its 16 exchanges, and each gives back its place: 64
  // less 16 is 48.
  EXPECT_EQ(rig.state()->incomplete_session_setups.current(), 48u);
  EXPECT_EQ(first_leg(fifth).response.status, STATUS_MORE_PROCESSING_REQUIRED);
}

// LOGOFF removes the session, yet the answer to a signed request must still carry a signature made
// with that session's key. An unsigned request gets an unsigned answer.
TEST(Logoff, EndsTheSessionAndItsTreesAndSignsItsAnswerWithTheEndedSession) {
  for (bool signed_request : {false, true}) {
    SCOPED_TRACE(signed_request ? "signed" : "unsigned");
    HandlerRig rig;
    const uint64_t sid = rig.log_on(0x0300);
    rig.add_tree(rig.first(), sid, 1, {{1, true}});
    // The key is copied out first, because after the LOGOFF the session can no longer be found in
    // the table.
    const SecretKey key = rig.first().conn->sessions.read()->at(sid)->unguarded().signing_key;
    auto a = rig.run(request({.command = Command::Logoff, .message_id = 5, .session_id = sid,
                              .flags = signed_request ? kFlagSigned : 0u},
                             testing::logoff_body()));
    EXPECT_EQ(a.response.status, STATUS_SUCCESS);
    // The body is only its structure size, 4, as a little-endian 16-bit number, and two reserved
    // bytes.
    EXPECT_EQ(a.response.body, (Bytes{4, 0, 0, 0}));
    EXPECT_TRUE(rig.first().conn->sessions.read()->empty());
    EXPECT_EQ(bool(testing::header_of(a.bytes).flags & kFlagSigned), signed_request);
    if (signed_request) {
      EXPECT_TRUE(sign::verify(a.bytes, key.bytes(), true).ok());
    }
    // A second LOGOFF finds no session and signs nothing.
    auto again = rig.run(request({.command = Command::Logoff, .message_id = 6, .session_id = sid, .flags = kFlagSigned},
                                 testing::logoff_body()));
    EXPECT_FALSE(testing::header_of(again.bytes).flags & kFlagSigned);
  }
}

}  // namespace
}  // namespace pelk::smb
