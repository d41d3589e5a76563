// Whole frames through dispatch, as a client sends them, against a connection without a socket.
#include <gtest/gtest.h>

#include "smb/protocol/auth/kdf.h"
#include "smb/protocol/auth/signing.h"
#include "smb/server/dispatch/message_fields.h"
#include "smb/server/dispatch/testing/dispatch_fixture.h"
#include "smb/server/dispatch/testing/raw_requests.h"
#include "smb/protocol/messages/ioctl.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/run_awaitable.h"

namespace pelk::smb {
namespace {

using namespace message_fields;
using testing::Bytes;
using testing::DispatchFixture;
using testing::RequestFields;
using testing::responses_of;
using testing::status_of;

// The session id that on_session puts in its requests. A test that needs the session known
// registers it first with add_session; an unsigned request for an unregistered session still
// passes the signature check and reaches its handler.
constexpr uint64_t kSession = 5;
constexpr uint32_t kTree = 1;

// Sixteen equal bytes, so the same fill gives an equal key. A test can name the key again when it
// registers the session, signs as the client and verifies the answer, without passing an object
// around.
SecretKey key_of(uint8_t fill) {
  std::array<uint8_t, 16> raw;
  raw.fill(fill);
  return SecretKey(raw);
}

// The request is built unsigned. refused_by_signature lets an unsigned request on a known session
// through, so tests that are not about signatures need no signing step.
Bytes on_session(Command command, uint64_t mid, Bytes body = Bytes(9, 0), uint32_t flags = 0) {
  return testing::request(
      RequestFields{.command = command, .message_id = mid, .session_id = kSession, .tree_id = kTree, .flags = flags},
      body);
}

// No session id is given, and none is needed: refused_by_signature returns for NEGOTIATE before it
// looks up a session.
Bytes negotiate(uint64_t mid, std::vector<uint16_t> dialects) {
  return testing::request(RequestFields{.command = Command::Negotiate, .message_id = mid},
                          testing::negotiate_body(dialects));
}

TEST(DispatchFrame, ANegotiateOnceADialectIsSetEndsTheConnectionUnanswered) {
  DispatchFixture f;
  auto first = f.dispatch(negotiate(0, {0x0202, 0x0210}));
  ASSERT_TRUE(first.reply);
  EXPECT_EQ(status_of(*first.reply), STATUS_SUCCESS);
  EXPECT_FALSE(first.end_connection);
  // The second offer holds a dialect the first did not, so if it overwrote the settled one, the
  // last check would find 3.1.1 instead of 2.1.
  auto second = f.dispatch(negotiate(1, {0x0311}));
  EXPECT_TRUE(second.end_connection);
  EXPECT_FALSE(second.reply);
  EXPECT_EQ(f.conn->dialect.get(), Dialect::Smb210);
}

TEST(DispatchFrame, ABrokenCompoundRunsNothingAndEndsTheConnection) {
  struct Broken {
    const char* what;
    // Besides the place, this decides the width of the write below: NextCommand takes 32 bits, any
    // other offset 16.
    size_t offset_in_second;  // of the field broken in the second request
    uint32_t value;
  };
  // 4096 reaches past a frame of three short requests (64 header bytes and 4 body bytes each,
  // before padding), 16 is less than the 64-byte header it would have to skip, and 63 is not the
  // StructureSize of 64 that an SMB2 header must state.
  const Broken cases[] = {
      {"second NextCommand past the end", kNextCommand, 4096},
      {"second NextCommand inside its header", kNextCommand, 16},
      {"second header with a bad structure size", 4, 63},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case: the session and the count of ended trees are state that one
    // case would otherwise hand to the next.
    DispatchFixture f;
    f.add_session(kSession, key_of(1));
    // A LOGOFF that would end the session and its tree, ahead of the broken request.
    Bytes frame = testing::compound({on_session(Command::Logoff, 1, {4, 0, 0, 0}), on_session(Command::Echo, 2, {4, 0, 0, 0}),
                                     on_session(Command::Echo, 3, {4, 0, 0, 0})});
    // NextCommand counts from the start of its own header. The first header starts at 0, so its
    // value is also the offset of the second request in the frame.
    const size_t second = le32(frame.data() + kNextCommand);
    if (c.offset_in_second == kNextCommand) {
      put32(frame.data() + second + kNextCommand, c.value);
    } else {
      // StructureSize is a 16-bit field; a 32-bit write at offset 4 would also change the
      // CreditCharge next to it, and the case would break two fields at once.
      put16(frame.data() + second + c.offset_in_second, uint16_t(c.value));
    }
    auto reply = f.dispatch(frame);
    EXPECT_TRUE(reply.end_connection) << c.what;
    EXPECT_FALSE(reply.reply) << c.what;
    // dispatch_chain splits and checks the whole frame before its loop runs the first request. If
    // requests were checked one at a time as they ran, the LOGOFF would already have removed the
    // session here.
    EXPECT_TRUE(f.has_session(kSession)) << c.what;
    EXPECT_EQ(f.backend->trees_gone(), 0u) << c.what;
  }
  // The same frame whole: the LOGOFF runs and its tree ends, which the count shows.
  DispatchFixture f;
  f.add_session(kSession, key_of(1));
  auto reply = f.dispatch(testing::compound({on_session(Command::Logoff, 1, {4, 0, 0, 0}),
                                             on_session(Command::Echo, 2, {4, 0, 0, 0})}));
  EXPECT_TRUE(reply.reply);
  EXPECT_FALSE(f.has_session(kSession));
  EXPECT_EQ(f.backend->trees_gone(), 1u);
}

TEST(DispatchFrame, AFrameTooShortForAHeaderEndsTheConnection) {
  DispatchFixture f;
  // 40 bytes are fewer than the 64 of a header. 0xFE is the byte an SMB2 header begins with, where
  // SMB1 has 0xFF, so the frame gets past the SMB1 check and stops at the length check.
  auto reply = f.dispatch(Bytes(40, 0xFE));
  EXPECT_TRUE(reply.end_connection);
  EXPECT_FALSE(reply.reply);
}

TEST(DispatchFrame, AnUnknownCommandIsAnsweredInItsPlaceAndTheRestRuns) {
  DispatchFixture f;
  f.add_session(kSession, key_of(1));
  // A range of an open the tree does not have.
  auto lock = on_session(Command::Lock, 1,
                         testing::lock_body(FileId{1, 1}, {{.offset = 0, .length = 1, .flags = kLockFlagShared}}));
  // A code that names no command. dispatch_chain answers it itself and never calls dispatch_one
  // for it, so no signature check or handler sees this request.
  auto unknown = on_session(static_cast<Command>(0xFF), 2);
  auto reply = f.dispatch(testing::compound({lock, unknown}));
  ASSERT_TRUE(reply.reply);
  EXPECT_FALSE(reply.end_connection);
  const auto responses = responses_of(*reply.reply);
  ASSERT_EQ(responses.size(), 2u);
  // This status comes from the LOCK handler, so it shows that the unknown command later in the
  // frame did not stop the request before it.
  EXPECT_EQ(status_of(responses[0]), STATUS_FILE_CLOSED);
  EXPECT_EQ(le64(responses[0].data() + kMessageId), 1u);
  EXPECT_EQ(status_of(responses[1]), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(le64(responses[1].data() + kMessageId), 2u);
  EXPECT_EQ(le16(responses[1].data() + kCommand), 0xFF);
  // An error answer is the 64-byte header and a 9-byte body. The last response of a chain has
  // nothing after it to align, so its size here is exactly 73.
  EXPECT_EQ(responses[1].size(), 64u + 9u);
}

TEST(DispatchFrame, Smb1OffersSettleTheDialectOrWaitForAnSmb2Negotiate) {
  using V = std::vector<std::string_view>;
  struct Offer {
    const char* what;
    V names;
    // Unset when the offer gets no answer and ends the connection; otherwise the DialectRevision
    // expected in the response.
    std::optional<uint16_t> answered;
    // What the connection holds afterwards. It stays unset for an offer without an SMB2 name.
    std::optional<Dialect> recorded;
  };
  // 0x02FF is the wildcard revision, which tells the client to send an SMB2 NEGOTIATE next. When
  // both SMB2 names are offered the wildcard wins, so the connection is not settled on 2.0.2.
  const Offer cases[] = {
      {"wildcard", {"NT LM 0.12", "SMB 2.???"}, 0x02FF, Dialect::Smb2Wildcard},
      {"2.002 only", {"NT LM 0.12", "SMB 2.002"}, 0x0202, Dialect::Smb202},
      {"both", {"NT LM 0.12", "SMB 2.002", "SMB 2.???"}, 0x02FF, Dialect::Smb2Wildcard},
      {"SMB1 only", {"PC NETWORK PROGRAM 1.0", "NT LM 0.12"}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    DispatchFixture f;
    auto reply = f.dispatch(testing::smb1_negotiate(c.names));
    EXPECT_EQ(f.conn->dialect.get(), c.recorded) << c.what;
    EXPECT_FALSE(f.conn->is_smb3.load()) << c.what;
    if (!c.answered) {
      EXPECT_FALSE(reply.reply) << c.what;
      EXPECT_TRUE(reply.end_connection) << c.what;
      continue;
    }
    ASSERT_TRUE(reply.reply) << c.what;
    const Bytes& r = *reply.reply;
    // The header and the fixed part of a NEGOTIATE response are 64 bytes each; the check comes
    // before the reads at fixed offsets below.
    ASSERT_GE(r.size(), 64u + 64u) << c.what;
    EXPECT_EQ(status_of(r), STATUS_SUCCESS) << c.what;
    EXPECT_EQ(le16(r.data() + kCommand), 0) << c.what;
    EXPECT_EQ(le64(r.data() + kMessageId), 0u) << c.what;
    // One credit, or the client has none to send its next request with.
    EXPECT_EQ(le16(r.data() + kCredits), 1) << c.what;
    // DialectRevision lies 4 bytes into the body, after StructureSize and SecurityMode.
    EXPECT_EQ(le16(r.data() + 64 + 4), *c.answered) << c.what;
    EXPECT_FALSE(r[kFlags] & kFlagSigned) << c.what;
  }
}

TEST(DispatchFrame, AfterAnSmb1OfferOf202AnSmb2NegotiateEndsTheConnection) {
  DispatchFixture f;
  const std::string_view names[] = {"SMB 2.002"};
  ASSERT_TRUE(f.dispatch(testing::smb1_negotiate(names)).reply);
  // The offer repeats the dialect already in force, so the refusal can only come from the dialect
  // being settled, not from a mismatch.
  EXPECT_TRUE(f.dispatch(negotiate(1, {0x0202})).end_connection);
  EXPECT_EQ(f.conn->dialect.get(), Dialect::Smb202);
}

TEST(DispatchFrame, AfterTheSmb1WildcardTheSmb2NegotiateChoosesTheDialect) {
  DispatchFixture f;
  const std::string_view names[] = {"SMB 2.???"};
  ASSERT_TRUE(f.dispatch(testing::smb1_negotiate(names)).reply);
  // The wildcard is stored in conn.dialect but does not count as settled, so this NEGOTIATE is
  // accepted and replaces it with the higher of its two dialects.
  auto reply = f.dispatch(negotiate(1, {0x0202, 0x0300}));
  ASSERT_TRUE(reply.reply);
  EXPECT_EQ(f.conn->dialect.get(), Dialect::Smb300);
}

// What a client compares: the negotiation check must repeat the NEGOTIATE answer it was given,
// whichever way the connection opened, or the client drops the connection.
TEST(DispatchFrame, TheNegotiationCheckRepeatsTheConnectionsNegotiateAnswer) {
  using V = std::vector<std::string_view>;
  struct Opening {
    const char* what;
    V smb1_names;  // empty: no SMB1 opening
    std::vector<uint16_t> smb2_dialects;  // empty: no SMB2 NEGOTIATE
    uint16_t dialect;
  };
  const Opening cases[] = {
      {"an SMB2 NEGOTIATE", {}, {0x0202, 0x0302}, 0x0302},
      {"an SMB1 opening settled on 2.0.2", {"NT LM 0.12", "SMB 2.002"}, {}, 0x0202},
      {"the SMB1 wildcard, then an SMB2 NEGOTIATE", {"NT LM 0.12", "SMB 2.???"}, {0x0202, 0x0210}, 0x0210},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DispatchFixture f;
    std::optional<Bytes> answer;
    if (!c.smb1_names.empty()) answer = f.dispatch(testing::smb1_negotiate(c.smb1_names)).reply;
    // Replaces the SMB1 answer when both openings were sent: after the wildcard, the values that
    // count are those of the later SMB2 answer.
    if (!c.smb2_dialects.empty()) answer = f.dispatch(negotiate(1, c.smb2_dialects)).reply;
    ASSERT_TRUE(answer);
    // Without the header, so the offsets into body below are those of the NEGOTIATE response
    // structure.
    const Bytes body(answer->begin() + 64, answer->end());

    auto check = f.dispatch(testing::request(RequestFields{.command = Command::Ioctl, .message_id = 2},
                                             testing::ioctl_body(kFsctlValidateNegotiateInfo, {~0ull, ~0ull},
                                                                 Bytes(24, 0xEE))));
    ASSERT_TRUE(check.reply);
    ASSERT_EQ(status_of(*check.reply), STATUS_SUCCESS);
    // 64 header bytes, 48 of the fixed IOCTL response, then the 24 bytes of negotiation info.
    ASSERT_EQ(check.reply->size(), 64u + 48u + 24u);
    const uint8_t* info = check.reply->data() + 64 + 48;
    // The two structures hold the same values in different places: Capabilities is at 24 in the
    // NEGOTIATE body and at 0 in the info, ServerGuid at 8 and 4, SecurityMode at 2 and 20, the
    // dialect at 4 and 22.
    EXPECT_EQ(le32(info), le32(body.data() + 24)) << "Capabilities";
    EXPECT_EQ(Bytes(info + 4, info + 20), Bytes(body.begin() + 8, body.begin() + 24)) << "ServerGuid";
    EXPECT_EQ(le16(info + 20), le16(body.data() + 2)) << "SecurityMode";
    EXPECT_EQ(le16(info + 22), c.dialect);
    EXPECT_EQ(le16(body.data() + 4), c.dialect);
  }
}

TEST(DispatchFrame, ASignedRelatedCompoundIsVerifiedOverItsBytesAsSent) {
  // One dialect from each side of the signing change: 2.1 signs with HMAC-SHA256, 3.0 with
  // AES-CMAC.
  for (Dialect dialect : {Dialect::Smb210, Dialect::Smb300}) {
    DispatchFixture f;
    f.set_dialect(dialect);
    f.add_session(kSession, key_of(7));
    const bool aes = dialect == Dialect::Smb300;
    // Ids of all ones mean "as in the request before". The client signs these bytes, while the
    // handler reads a copy with session 5 put in; verifying that copy would refuse a correct
    // signature.
    auto related = testing::request(RequestFields{.command = Command::Logoff,
                                                  .message_id = 2,
                                                  .session_id = ~uint64_t(0),
                                                  .tree_id = ~uint32_t(0),
                                                  .flags = kFlagRelatedOperations},
                                    Bytes{4, 0, 0, 0});
    auto frame = testing::signed_compound({on_session(Command::TreeConnect, 1), related}, key_of(7), aes);
    auto reply = f.dispatch(frame);
    ASSERT_TRUE(reply.reply);
    const auto responses = responses_of(*reply.reply);
    ASSERT_EQ(responses.size(), 2u);
    // The TREE_CONNECT ran: its empty path names no share.
    EXPECT_EQ(status_of(responses[0]), STATUS_BAD_NETWORK_NAME);
    // The LOGOFF ran on the session it inherited.
    EXPECT_EQ(status_of(responses[1]), STATUS_SUCCESS);
    EXPECT_EQ(le64(responses[1].data() + kSessionId), kSession);
    EXPECT_FALSE(f.has_session(kSession));
    // The first answer is signed over its padded bytes, as the client checks it.
    EXPECT_TRUE(responses[0][kFlags] & kFlagSigned);
    // This answer was first signed alone; joining then set its NextCommand and padded its 73 bytes
    // to 80, so stitch_signed had to sign it again. By then the LOGOFF had removed the session,
    // which is why the key travels with the response parts.
    EXPECT_TRUE(sign::verify(responses[0], key_of(7).bytes(), aes).ok());
  }
}

TEST(DispatchFrame, SignedRequestsThatDoNotVerifyAreRefused) {
  struct Signed {
    const char* what;
    uint64_t session_id;
    bool flip_a_byte;
    bool sign;
    uint32_t status;
  };
  const Signed cases[] = {
      {"flipped body byte", kSession, true, true, STATUS_ACCESS_DENIED},
      {"unknown session", 99, false, true, STATUS_USER_SESSION_DELETED},
      // These reach the handler, whose answer to a body that does not parse is theirs.
      {"unsigned on a known session goes on", kSession, true, false, STATUS_INVALID_PARAMETER},
      {"signed and intact", kSession, false, true, STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    DispatchFixture f;
    f.set_dialect(Dialect::Smb300);
    f.add_session(kSession, key_of(3));
    Bytes frame = testing::request(
        RequestFields{.command = Command::TreeConnect, .message_id = 4, .session_id = c.session_id, .tree_id = 0},
        Bytes(9, 0x20));
    if (c.sign) testing::client_sign(frame, key_of(3), true);
    // The change must follow the signing, or the signature would cover the changed byte and
    // verify. Offset 70 is 6 bytes into the body, clear of the header.
    if (c.flip_a_byte) frame[70] ^= 0x01;
    auto reply = f.dispatch(frame);
    ASSERT_TRUE(reply.reply) << c.what;
    EXPECT_EQ(status_of(*reply.reply), c.status) << c.what;
  }
}

TEST(DispatchFrame, AFrameTheReaderAnsweredPendingEndsInAsyncFormWithoutCredits) {
  DispatchFixture f;
  f.add_session(kSession, key_of(1));
  // 77 stands for the AsyncId of an interim answer sent before dispatch. dispatch_frame_given
  // passes it to answer_pending_while and puts the id that returns into the final response.
  auto reply = f.dispatch(on_session(Command::Flush, 8, testing::body_with_file(Command::Flush, FileId{1, 1})), 77);
  ASSERT_TRUE(reply.reply);
  const auto h = testing::header_of(*reply.reply);
  EXPECT_TRUE(h.flags & kFlagAsyncCommand);
  EXPECT_EQ(h.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{77})));
  // The interim STATUS_PENDING response already granted the request's credits; granting them here
  // too would count them twice.
  EXPECT_EQ(h.credits, 0);
  EXPECT_EQ(h.message_id, 8u);
}

TEST(DispatchFrame, CancelCompletesTheHeldRequestItNamesAndAnswersNothingItself) {
  for (bool by_async_id : {true, false}) {
    DispatchFixture f;
    f.add_session(kSession, key_of(1));
    Smb2Header held;
    held.command = Command::ChangeNotify;
    held.message_id = 30;
    held.session_id = kSession;
    held.credits = 4;
    held.form = SyncForm{0, kTree};
    Smb2Header other = held;
    other.message_id = 31;
    {
      // The inner scope releases the lock before the CANCEL is dispatched, since completing a held
      // request takes it out of this same list.
      auto pending = testing::run_awaitable(f.conn->pending_notifies.lock());
      pending->push_back(PendingNotify{held, 40, FileId{2, 2}});
      pending->push_back(PendingNotify{other, 41, FileId{3, 3}});
    }
    // Each form can match by one id alone: the async form has MessageId 0, which no held request
    // uses, and the sync form has MessageId 30 and no AsyncId.
    Bytes cancel = by_async_id
                       ? testing::request(RequestFields{.command = Command::Cancel, .message_id = 0,
                                                        .session_id = kSession, .flags = kFlagAsyncCommand},
                                          Bytes{4, 0, 0, 0})
                       : on_session(Command::Cancel, 30, {4, 0, 0, 0});
    // AsyncId fills the 8 header bytes that hold the tree id in sync form, so it is written over
    // the finished request.
    if (by_async_id) put64(cancel.data() + kAsyncId, 40);
    auto reply = f.dispatch(cancel);
    EXPECT_FALSE(reply.reply) << by_async_id;
    // The cancelled request's answer goes out through the connection, apart from the frame's
    // reply, which stays empty.
    const auto sent = f.sent();
    ASSERT_EQ(sent.size(), 1u) << by_async_id;
    const auto h = testing::header_of(sent[0]);
    EXPECT_EQ(h.status, STATUS_CANCELLED) << by_async_id;
    EXPECT_EQ(h.message_id, 30u) << by_async_id;
    EXPECT_EQ(h.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{40}))) << by_async_id;
    EXPECT_EQ(sent[0].size(), 64u + 9u) << by_async_id;
    // The request with message id 31 is still held: a CANCEL must not complete others of the same
    // session.
    EXPECT_EQ(testing::run_awaitable(f.conn->pending_notifies.lock())->size(), 1u) << by_async_id;
  }
}

// The 3.1.1 chain as a client computes it: NEGOTIATE request and response, then this logon's
// legs; the final answer is signed with the key derived from it.
TEST(DispatchFrame, A311LogonIsSignedWithTheKeyOfItsPreauthenticationChain) {
  DispatchFixture f;
  PreauthIntegrity chain;
  auto neg = negotiate(0, {0x0311});
  auto neg_reply = f.dispatch(neg);
  ASSERT_TRUE(neg_reply.reply);
  // Each update hashes the previous value together with the new message, so the order must be
  // request, then response, over the exact bytes sent.
  chain.update(neg);
  chain.update(*neg_reply.reply);

  testing::LogonClient client(testing::kBenchUser, testing::kBenchPassword);
  auto leg1 = testing::request(RequestFields{.command = Command::SessionSetup, .message_id = 1},
                               testing::session_setup_body(client.first_token()));
  auto reply1 = f.dispatch(leg1);
  ASSERT_TRUE(reply1.reply);
  ASSERT_EQ(status_of(*reply1.reply), STATUS_MORE_PROCESSING_REQUIRED);
  const uint64_t sid = testing::header_of(*reply1.reply).session_id;
  // A copy, as each logon extends its own chain from the connection's value, which ends with the
  // NEGOTIATE response.
  PreauthIntegrity session_chain = chain;
  session_chain.update(leg1);
  session_chain.update(*reply1.reply);

  auto token = client.second_token(testing::security_buffer_of(testing::body_of(*reply1.reply)));
  // The second leg must carry the session id the server assigned in its first answer; the server
  // finds the chain begun by the first leg under it.
  auto leg2 = testing::request(RequestFields{.command = Command::SessionSetup, .message_id = 2, .session_id = sid},
                               testing::session_setup_body(token));
  auto reply2 = f.dispatch(leg2);
  ASSERT_TRUE(reply2.reply);
  ASSERT_EQ(status_of(*reply2.reply), STATUS_SUCCESS);
  // The chain ends with this request. The successful answer is left out, because it is itself
  // signed with the key derived from the chain.
  session_chain.update(leg2);

  const SecretKey key = smb2_kdf(client.session_key().bytes(), kSigningLabel311, session_chain.value());
  EXPECT_TRUE((*reply2.reply)[kFlags] & kFlagSigned);
  EXPECT_TRUE(sign::verify(*reply2.reply, key.bytes(), true).ok());
  // The per-session chain is needed only until the key is derived; a successful logon must leave
  // no entry behind.
  EXPECT_TRUE(f.conn->session_preauth.read()->empty());
}

}  // namespace
}  // namespace pelk::smb
