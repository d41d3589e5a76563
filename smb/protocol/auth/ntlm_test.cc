/*
 * Checks the server side of an NTLMv2 logon by playing the client against it. Helpers from the
 * testing namespace build NEGOTIATE and AUTHENTICATE messages, NtlmServer or parse_negotiate reads
 * them, and the tests compare keys, layout bytes or the exact failure text. The known-answer and
 * layout tests give the server a fixed challenge and timestamp and compare with literal bytes. The
 * logon tests share the Exchange fixture, which runs the negotiate and challenge steps in that
 * order before a test sends its answer, because the MIC covers both earlier messages.
 */
#include "smb/protocol/auth/ntlm.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "smb/protocol/auth/testing/auth_expect.h"
#include "smb/protocol/auth/testing/ntlm_client.h"
#include "smb/protocol/utf16.h"

namespace pelk::smb::ntlm {
namespace {

using testing::failure_text;
using testing::hex;

using testing::AuthenticateFields;

std::string hex_of(const SecretKey& k) { return platform::to_hex(k.bytes()); }

// Reads little-endian without a bounds check, so callers must know that at + 1 is inside the
// buffer. The shift binds tighter than the OR: bytes 12 00 give 0x12 | 0x00 << 8 = 18.
uint16_t u16_at(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The high half is cast to uint32_t before the shift; as an int, a half such as 0xE28A would be
// shifted into the sign bit.
uint32_t u32_at(const Bytes& b, size_t at) { return u16_at(b, at) | static_cast<uint32_t>(u16_at(b, at + 2)) << 16; }

// The NTLM protocol document's example exchange: user "User", domain "Domain", password "Password", server
// challenge 0123456789abcdef, client challenge aa x 8, time zero, random session key 55 x 16.
TEST(NtlmKnownAnswers, TheProtocolsExampleExchangeReproduces) {
  const UserCreds creds = UserCreds::from_password("Password");
  EXPECT_EQ(hex_of(creds.nt_hash), "a4f49c406510bdcab6824ee7c30fd852");
  const SecretKey response_key = ntowf_v2(creds.nt_hash, "User", "Domain");
  EXPECT_EQ(hex_of(response_key), "0c868a403bfd7a93a3001ef22ef02e3f");

  const std::array<uint8_t, 8> server_challenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  // The order of the pairs matters: the proof is an HMAC over the blob that holds them, so
  // swapping the two names would change the expected value below.
  const Bytes pairs = testing::av_pairs({{kMsvAvNbDomainName, utf16le("Domain")},
                                         {kMsvAvNbComputerName, utf16le("Server")}});
  const Bytes blob = testing::client_blob(0, {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa}, pairs);
  const Bytes nt_response = testing::ntlmv2_response(response_key, server_challenge, blob);
  // The response is the 16-byte proof followed by the blob, so only the first 16 bytes are
  // compared.
  EXPECT_EQ(platform::to_hex(std::span(nt_response).first(16)), "68cd0ab851e51c96aabc927bebef6a1c");

  Users users;
  users.emplace("User", creds);
  NtlmServer server("Server", server_challenge, 0);
  AuthenticateFields fields{.nt_response = nt_response, .domain_name = "Domain", .user_name = "User",
                            .workstation = "COMPUTER"};
  // Without KEY_EXCH the exported key is the session base key itself, which lets the test see that
  // value directly.
  fields.flags = kServerFlags & ~kNegotiateKeyExch;
  auto plain = server.authenticate(testing::authenticate_message(fields), users);
  ASSERT_TRUE(plain.ok()) << failure_text(plain.error());
  EXPECT_EQ(hex_of(plain->exported_session_key), "8de40ccadbc14a82f15cb0ad0de95ca3");  // SessionBaseKey
  EXPECT_EQ(plain->identity.kind, Identity::Kind::User);
  EXPECT_EQ(plain->identity.user_name, "User");
  EXPECT_EQ(plain->identity.domain_name, "Domain");

  // The same NT response is sent again, now with KEY_EXCH, so the server must decrypt the 16 bytes
  // below with the session base key just checked and arrive at the client's random key.
  fields.flags = kServerFlags;
  fields.encrypted_random_session_key = hex("c5dad2544fc9799094ce1ce90bc9d03e");
  auto exchanged = server.authenticate(testing::authenticate_message(fields), users);
  ASSERT_TRUE(exchanged.ok()) << failure_text(exchanged.error());
  EXPECT_EQ(hex_of(exchanged->exported_session_key), "55555555555555555555555555555555");
}

// Full mapping can lengthen a name: the sharp s becomes SS, so six characters turn into the seven
// of STRASSE, which a one-to-one mapping could not produce. The domain holds a lower-case a-umlaut
// that must reach the HMAC unchanged.
TEST(NtlmKnownAnswers, TheUserNameIsUpperCasedByFullMappingAndTheDomainIsNot) {
  const SecretKey hash = UserCreds::from_password("pw").nt_hash;
  const Bytes user = utf16le("STRASSE"), domain = utf16le("dom\xC3\xA4in");
  auto expected = platform::hmac_md5(hash.bytes(), {user, domain});
  // The literal is split before the final e because e is a hex digit and would otherwise be read
  // as part of the \x9F escape.
  EXPECT_EQ(hex_of(ntowf_v2(hash, "stra\xC3\x9F" "e", "dom\xC3\xA4in")), platform::to_hex(expected));
}

TEST(NtlmChallenge, ANineCharacterServerNameGivesTheDocumentedLayout) {
  NtlmServer server("PELKDRIVE", {1, 2, 3, 4, 5, 6, 7, 8}, 0x01d9000011112222);
  ASSERT_TRUE(server.step1_negotiate(testing::negotiate_message(0xE2088297)).ok());
  // Worked through, 0xE28A8215 & 0xE2088297 is 0xE2088215, and the always-set bits 0x00820001
  // bring it back to 0xE28A8215. The client leaves out 0x00820000, so this also shows that those
  // bits are set unasked, while its extra 0x82 is dropped.
  EXPECT_EQ(server.negotiated_flags(), (kServerFlags & 0xE2088297) | kAlwaysNegotiated);
  const Bytes c = server.challenge();
  // 142 is 56 bytes of fixed part, 18 for nine UTF-16 characters and 68 of target info. Later
  // reads index without checks, so a wrong size has to end the test here.
  ASSERT_EQ(c.size(), 142u);
  EXPECT_EQ(platform::to_hex(std::span(c).first(12)), "4e544c4d5353500002000000");
  EXPECT_EQ(u16_at(c, 12), 18);
  EXPECT_EQ(u32_at(c, 16), 56u);
  EXPECT_EQ(u32_at(c, 20), server.negotiated_flags());
  EXPECT_EQ(platform::to_hex(std::span(c).subspan(24, 8)), "0102030405060708");
  EXPECT_EQ(u16_at(c, 40), 68);
  // The target info follows the name directly: 56 + 18 = 74.
  EXPECT_EQ(u32_at(c, 44), 74u);
  EXPECT_EQ(platform::to_hex(std::span(c).subspan(48, 8)), "0601001d0000000f");
  EXPECT_EQ(utf16le_to_string(std::span(c).subspan(56, 18)), "PELKDRIVE");
  std::vector<uint16_t> ids;
  // Each step skips a 4-byte header plus the value length it states. The walk does not stop at id
  // 0, so any pair written after the terminator would show up in ids and fail the comparison.
  for (size_t at = 74; at + 4 <= c.size();) {
    ids.push_back(u16_at(c, at));
    at += 4 + u16_at(c, at + 2);
  }
  EXPECT_EQ(ids, (std::vector<uint16_t>{2, 1, 4, 3, 7, 0}));
  // The last 12 bytes are the 8-byte timestamp value and the 4-byte terminator, so the timestamp
  // starts at 130. It is stored little-endian.
  EXPECT_EQ(platform::to_hex(std::span(c).subspan(142 - 12, 8)), "222211110000d901");
}

// One user, "bench", behind a server with a fixed challenge; the client computes its answers.
struct Exchange {
  static constexpr std::array<uint8_t, 8> kChallenge = {9, 8, 7, 6, 5, 4, 3, 2};
  Users users;
  NtlmServer server{"PELKDRIVE", kChallenge, 0x01d9000011112222};
  // Kept as sent, since the MIC tests must compute over the same bytes that the server stored.
  Bytes negotiate = testing::negotiate_message(kServerFlags);
  Bytes challenge;

  // step1_negotiate has to come before challenge(), which writes out the flags it settled.
  // EXPECT_TRUE is used because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  Exchange() {
    users.emplace("bench", UserCreds::from_password("pelk-pass"));
    EXPECT_TRUE(server.step1_negotiate(negotiate).ok());
    challenge = server.challenge();
  }

  // A correct NTLMv2 response of `password` for `user`, with the given AV pairs in the blob.
  static Bytes response(std::string_view password, std::string_view user, std::vector<AvPair> pairs = {}) {
    // The domain is hashed into the key, so it must stay equal to the domain_name that fields()
    // sends; otherwise every response fails with a proof mismatch.
    SecretKey key = ntowf_v2(UserCreds::from_password(password).nt_hash, user, "WORKGROUP");
    Bytes blob = testing::client_blob(0x01d9000011112222, {1, 1, 2, 2, 3, 3, 4, 4}, testing::av_pairs(pairs));
    return testing::ntlmv2_response(key, kChallenge, blob);
  }

  // The name sent here is independent of the one response() hashed, so a test for another user
  // must pass it to both.
  AuthenticateFields fields(Bytes nt_response, std::string user = "bench") const {
    return AuthenticateFields{.nt_response = std::move(nt_response), .domain_name = "WORKGROUP",
                              .user_name = std::move(user), .workstation = "CLIENT"};
  }

  ProtoResult<Logon> run(const AuthenticateFields& f) const {
    return server.authenticate(testing::authenticate_message(f), users);
  }
};

TEST(NtlmAuthenticate, EachFaultyMessageNamesItsFault) {
  Exchange x;
  const Bytes good = testing::authenticate_message(x.fields(Exchange::response("pelk-pass", "bench")));
  // Patches a copy of the good message in place; the bytes must fit, as std::copy does not check.
  // Offsets 24 and 40 hold the low bytes of the NT response's and the user name's payload offsets,
  // so 00 10 moves the response to 4096 and ff ff moves the name to 65535, both past the end.
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes m = good;
    std::copy(bytes.begin(), bytes.end(), m.begin() + at);
    return m;
  };
  // One byte short of the 16-byte proof.
  AuthenticateFields short_nt = x.fields(Bytes(15, 0x11));
  AuthenticateFields cut_pairs = x.fields({});
  {
    // A correct proof over a blob whose AV list runs past the response.
    Bytes blob = testing::client_blob(0, {}, {});
    blob.resize(blob.size() - 8);
    // Read as a pair this is id 2 with length 0x0040, or 64, followed by only two value bytes. The
    // proof is computed after this edit, so the refusal comes from the list and not from the
    // proof.
    blob.insert(blob.end(), {0x02, 0x00, 0x40, 0x00, 0x41, 0x00});
    SecretKey key = ntowf_v2(UserCreds::from_password("pelk-pass").nt_hash, "bench", "WORKGROUP");
    cut_pairs.nt_response = testing::ntlmv2_response(key, Exchange::kChallenge, blob);
  }
  AuthenticateFields no_eol = x.fields({});
  {
    Bytes blob = testing::client_blob(0, {}, {});
    blob.resize(28);  // the blob's fixed part only: no AV pair at all
    SecretKey key = ntowf_v2(UserCreds::from_password("pelk-pass").nt_hash, "bench", "WORKGROUP");
    no_eol.nt_response = testing::ntlmv2_response(key, Exchange::kChallenge, blob);
  }
  AuthenticateFields eight_byte_key = x.fields(Exchange::response("pelk-pass", "bench"));
  // The response itself is correct and the default flags include KEY_EXCH, so the key length is
  // the only thing left to refuse.
  eight_byte_key.encrypted_random_session_key = Bytes(8, 0x42);

  struct Case {
    const char* what;
    Bytes message;
    const char* text;
  };
  // Each case breaks one thing, so the text shows which check refused it. 11 and 63 bytes are one
  // short of the 12-byte signature and type and of the 64-byte fixed part. The BENCH response
  // carries a valid proof, since the name is upper-cased before hashing; only the byte-for-byte
  // table lookup turns it away.
  const Case cases[] = {
      {"eleven bytes", Bytes(good.begin(), good.begin() + 11), "ntlmssp message too short"},
      {"another signature", with(0, {'N', 'T', 'L', 'M', 'S', 'S', 'P', '!'}), "ntlmssp signature mismatch"},
      {"a NEGOTIATE_MESSAGE", x.negotiate, "unexpected ntlmssp message type"},
      {"63 bytes", Bytes(good.begin(), good.begin() + 63), "AUTHENTICATE_MESSAGE too short"},
      {"a user name past the end", with(40, {0xff, 0xff}), "field slice out of range"},
      {"an NT response past the end", with(24, {0x00, 0x10}), "field slice out of range"},
      {"another user", testing::authenticate_message(x.fields(Exchange::response("pw", "guest"), "guest")),
       "unknown user"},
      {"the user in capitals", testing::authenticate_message(x.fields(Exchange::response("pelk-pass", "BENCH"), "BENCH")),
       "unknown user"},
      {"a 15-byte NT response", testing::authenticate_message(short_nt), "NT response too short"},
      {"an AV pair running past the response", testing::authenticate_message(cut_pairs), "NT response too short"},
      {"no AV list", testing::authenticate_message(no_eol), "NT response too short"},
      {"the wrong password", testing::authenticate_message(x.fields(Exchange::response("pelk-past", "bench"))),
       "NT proof mismatch"},
      {"an 8-byte session key", testing::authenticate_message(eight_byte_key), "encrypted session key not 16 bytes"},
  };
  for (const auto& c : cases) {
    auto r = x.server.authenticate(c.message, x.users);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(failure_text(r.error()), c.text) << c.what;
  }
  // An empty table knows nobody.
  auto r = x.server.authenticate(good, Users{});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(failure_text(r.error()), "unknown user");
  // The good message still passes after all those failures.
  EXPECT_TRUE(x.server.authenticate(good, x.users).ok());
}

TEST(NtlmNegotiate, FaultyNegotiateMessagesNameTheirFault) {
  const Bytes good = testing::negotiate_message(kServerFlags);
  Bytes wrong_type = good;
  wrong_type[8] = 3;
  Bytes past_end = good;
  past_end[16] = 4;   // DomainName Len 4
  past_end[20] = 38;  // at 38 of 40 bytes
  struct Case {
    Bytes message;
    const char* text;
  };
  // Twelve zero bytes are just long enough to pass the first length check, so the signature is
  // what fails. 31 bytes is one short of the 32 the fixed part needs.
  const Case cases[] = {
      {Bytes(good.begin(), good.begin() + 11), "ntlmssp message too short"},
      {Bytes(12, 0), "ntlmssp signature mismatch"},
      {wrong_type, "unexpected ntlmssp message type"},
      {Bytes(good.begin(), good.begin() + 31), "NEGOTIATE_MESSAGE too short"},
      {past_end, "field slice out of range"},
  };
  for (const auto& c : cases) {
    auto r = parse_negotiate(c.message);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(failure_text(r.error()), c.text);
  }
  Bytes zero_length_anywhere = good;
  zero_length_anywhere[20] = 0xff;  // Len 0 at an offset past the end is still empty
  auto r = parse_negotiate(zero_length_anywhere);
  ASSERT_TRUE(r.ok()) << failure_text(r.error());
  EXPECT_EQ(r->flags, kServerFlags);
  EXPECT_TRUE(r->domain_name.empty());
}

TEST(NtlmAuthenticate, AnonymousAndKeyExchangeEdges) {
  Exchange x;
  // No user name and no NT response are set; the 24 zero bytes of LM response do not stop the
  // logon from counting as anonymous.
  AuthenticateFields anonymous{.lm_response = Bytes(24, 0x00)};
  auto a = x.run(anonymous);
  ASSERT_TRUE(a.ok()) << failure_text(a.error());
  EXPECT_EQ(a->identity.kind, Identity::Kind::Anonymous);
  EXPECT_EQ(a->exported_session_key, SecretKey{});

  // KEY_EXCH without an encrypted key: the exported key is the session base key.
  const Bytes nt = Exchange::response("pelk-pass", "bench");
  SecretKey response_key = ntowf_v2(UserCreds::from_password("pelk-pass").nt_hash, "bench", "WORKGROUP");
  auto k = x.run(x.fields(nt));
  ASSERT_TRUE(k.ok()) << failure_text(k.error());
  EXPECT_EQ(k->exported_session_key, testing::session_base_key(response_key, nt));

  // With one, the exported key is what the client chose.
  AuthenticateFields exchanged = x.fields(nt);
  const Bytes chosen(16, 0x37);
  // RC4 is its own inverse, so encrypting the chosen key under the session base key gives what the
  // server turns back into it.
  exchanged.encrypted_random_session_key = platform::rc4(testing::session_base_key(response_key, nt).bytes(), chosen);
  auto e = x.run(exchanged);
  ASSERT_TRUE(e.ok()) << failure_text(e.error());
  EXPECT_EQ(platform::to_hex(e->exported_session_key.bytes()), platform::to_hex(chosen));
  // Without KEY_EXCH an encrypted key is not used, whatever its length.
  exchanged.flags &= ~kNegotiateKeyExch;
  // With KEY_EXCH set, this length is refused as not 16 bytes.
  exchanged.encrypted_random_session_key = Bytes(8, 1);
  auto n = x.run(exchanged);
  ASSERT_TRUE(n.ok()) << failure_text(n.error());
  EXPECT_EQ(n->exported_session_key, testing::session_base_key(response_key, nt));
}

// A client that says in its signed AV pairs that it sends a MIC must send one that verifies;
// stripping it, zeroing it or leaving no room for it is refused.
TEST(NtlmAuthenticate, AMicPromisedInTheAvPairsMustBeThereAndVerify) {
  // The value is little-endian, so these bytes are 0x00000002, kAvFlagMicPresent.
  const Bytes mic_flag = {0x02, 0x00, 0x00, 0x00};
  const std::vector<AvPair> promised = {{kMsvAvNbDomainName, utf16le("PELKDRIVE")}, {kMsvAvFlags, mic_flag}};
  const std::vector<AvPair> silent = {{kMsvAvNbDomainName, utf16le("PELKDRIVE")}};
  enum class Mic { Correct, Zeroed, Flipped, NoRoom };
  struct Case {
    const char* what;
    bool flag;
    Mic mic;
    bool accepted;
  };
  // A promise makes the MIC compulsory, and a MIC that is present is checked even when unpromised.
  // Only a message with neither promise nor room passes without one.
  const Case cases[] = {
      {"promised and correct", true, Mic::Correct, true},
      {"promised and zeroed", true, Mic::Zeroed, false},
      {"promised and flipped", true, Mic::Flipped, false},
      {"promised with no room for it", true, Mic::NoRoom, false},
      {"not promised, no room", false, Mic::NoRoom, true},
      {"not promised, sent and correct", false, Mic::Correct, true},
      {"not promised, sent and flipped", false, Mic::Flipped, false},
  };
  for (const auto& c : cases) {
    Exchange x;
    // The pairs are part of the blob under the proof, so the promise cannot be dropped on the way
    // without breaking the proof. They also change the session base key, which is why it is
    // derived per case below.
    const Bytes nt = Exchange::response("pelk-pass", "bench", c.flag ? promised : silent);
    AuthenticateFields f = x.fields(nt);
    f.flags = kServerFlags & ~kNegotiateKeyExch;
    f.room_for_mic = c.mic != Mic::NoRoom;
    Bytes message = testing::authenticate_message(f);
    if (c.mic != Mic::NoRoom) {
      SecretKey response_key = ntowf_v2(UserCreds::from_password("pelk-pass").nt_hash, "bench", "WORKGROUP");
      // The MIC covers the finished message, so it is set last, and the two damaging edits below
      // must follow it or they would be overwritten.
      testing::set_mic(message, testing::session_base_key(response_key, nt), x.negotiate, x.challenge);
      if (c.mic == Mic::Zeroed) std::fill(message.begin() + 72, message.begin() + 88, 0);
      // Byte 80 lies inside the MIC's range of 72 to 87, so a single wrong bit there must be
      // enough for a refusal.
      if (c.mic == Mic::Flipped) message[80] ^= 0x01;
    }
    auto r = x.server.authenticate(message, x.users);
    EXPECT_EQ(r.ok(), c.accepted) << c.what;
    // A case that was wrongly accepted has no error to read and is already reported above, so the
    // text is checked only on a real failure.
    if (!c.accepted && !r.ok()) {
      EXPECT_EQ(failure_text(r.error()), "MIC mismatch") << c.what;
    }
  }
}

}  // namespace
}  // namespace pelk::smb::ntlm
