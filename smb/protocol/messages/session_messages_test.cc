#include <gtest/gtest.h>

#include "smb/protocol/messages/negotiate.h"
#include "smb/protocol/messages/session_setup.h"
#include "smb/protocol/messages/short_body_table.h"
#include "smb/protocol/messages/small_bodies.h"
#include "smb/protocol/messages/tree_connect.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | uint32_t(le16(b, at + 2)) << 16; }

NegotiateAnswer answer_with_token(uint16_t dialect, size_t token_size) {
  NegotiateAnswer a;
  a.dialect = dialect;
  a.max_read = 1 << 20;
  a.max_write = 1 << 20;
  a.system_time = 0x01DC000000000000;
  a.token = Bytes(token_size, 0x60);
  for (size_t i = 0; i < a.salt.size(); ++i) a.salt[i] = static_cast<uint8_t>(i + 1);
  return a;
}

TEST(NegotiateResponseTest, A311AnswerPadsItsContextsToEightBytesFromTheHeader) {
  Bytes body;
  ASSERT_TRUE(write_negotiate_answer(answer_with_token(0x0311, 74), body).ok());
  EXPECT_EQ(le16(body, 0), 65);
  EXPECT_EQ(le16(body, 2), 0x0001);
  EXPECT_EQ(le16(body, 4), 0x0311);
  EXPECT_EQ(le16(body, 6), 2) << "NegotiateContextCount";
  EXPECT_EQ(le32(body, 24), 7u);
  EXPECT_EQ(le32(body, 28), 1u << 20);
  EXPECT_EQ(le16(body, 56), 128) << "SecurityBufferOffset";
  EXPECT_EQ(le16(body, 58), 74) << "SecurityBufferLength";
  EXPECT_EQ(le32(body, 60), 208u) << "NegotiateContextOffset";
  // Body offset = header offset - 64.
  EXPECT_EQ(Bytes(body.begin() + 64 + 74, body.begin() + 144), Bytes(6, 0)) << "6 zero bytes after the token";
  ASSERT_EQ(body.size(), 144u + 60u) << "60 bytes of contexts";
  EXPECT_EQ(le16(body, 144), kPreauthIntegrityCapabilities);
  EXPECT_EQ(le16(body, 146), 38);
  EXPECT_EQ(le16(body, 152), 1) << "HashAlgorithmCount";
  EXPECT_EQ(le16(body, 154), 32) << "SaltLength";
  EXPECT_EQ(le16(body, 156), kHashSha512);
  EXPECT_EQ(body[158], 1) << "the salt";
  EXPECT_EQ(body[189], 32);
  EXPECT_EQ(Bytes(body.begin() + 190, body.begin() + 192), Bytes(2, 0));
  const size_t second = 256 - 64;
  EXPECT_EQ(le16(body, second), kSigningCapabilities) << "the second context at header offset 256";
  EXPECT_EQ(le16(body, second + 2), 4);
  EXPECT_EQ(le16(body, second + 8), 1);
  EXPECT_EQ(le16(body, second + 10), kSigningAesCmac);
}

TEST(NegotiateResponseTest, OtherDialectsEndWithTheTokenAndAFailedWriteAddsNothing) {
  Bytes body = {0xAB};
  ASSERT_TRUE(write_negotiate_answer(answer_with_token(0x0302, 74), body).ok());
  ASSERT_EQ(body.size(), 1u + 64u + 74u);
  EXPECT_EQ(le16(body, 1 + 6), 0) << "NegotiateContextCount";
  EXPECT_EQ(le32(body, 1 + 60), 0u) << "NegotiateContextOffset";
  EXPECT_EQ(body.back(), 0x60);

  // The token length decides the context offset: it is always 8-aligned.
  for (size_t token : {0, 1, 7, 8, 64, 65}) {
    Bytes b;
    ASSERT_TRUE(write_negotiate_answer(answer_with_token(0x0311, token), b).ok());
    const uint32_t offset = le32(b, 60);
    EXPECT_EQ(offset % 8, 0u);
    EXPECT_GE(offset, 128 + token);
    EXPECT_LT(offset, 128 + token + 8);
    EXPECT_EQ(le16(b, offset - 64), kPreauthIntegrityCapabilities) << token;
  }

  Bytes kept = {0xAB};
  auto refused = write_negotiate_answer(answer_with_token(0x0311, 0x10000), kept);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(kept, Bytes{0xAB});
}

Bytes negotiate_request(uint16_t count, std::initializer_list<uint16_t> dialects) {
  Bytes b;
  Writer w(b);
  w.u16(36);
  w.u16(count);
  w.u16(1);
  w.u16(0);
  w.u32(0x7F);
  for (int i = 0; i < 16; ++i) w.u8(static_cast<uint8_t>(0x40 + i));
  w.u64(0x0000000200000078);
  for (uint16_t d : dialects) w.u16(d);
  return b;
}

TEST(NegotiateRequestTest, TheDialectListAndItsShortForm) {
  auto empty = NegotiateRequest::parse(negotiate_request(0, {}));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->dialects.empty());

  auto three = NegotiateRequest::parse(negotiate_request(3, {0x0202, 0x0311, 0x0302}));
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three->dialects, (std::vector<uint16_t>{0x0202, 0x0311, 0x0302}));
  EXPECT_EQ(three->capabilities, 0x7Fu);
  EXPECT_EQ(three->client_guid[15], 0x4F);
  EXPECT_EQ(three->negotiate_context_offset_or_client_start_time, 0x0000000200000078u);

  auto cut = NegotiateRequest::parse(negotiate_request(3, {0x0202, 0x0311}));
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.error().display().find("While parsing field 'dialects' in NegotiateRequest"), std::string::npos)
      << cut.error().display();
  EXPECT_EQ(dialect_of(0x0311), Dialect::Smb311);
  EXPECT_EQ(dialect_of(0x0201), std::nullopt);
  EXPECT_EQ(dialect_name(Dialect::Smb2Wildcard), "Smb2Wildcard");
}

Bytes session_setup_request(uint16_t offset_field, const Bytes& token) {
  Bytes b;
  Writer w(b);
  w.u16(25);
  w.u8(0);
  w.u8(1);
  w.u32(1);
  w.u32(0);
  w.u16(offset_field);
  w.u16(static_cast<uint16_t>(token.size()));
  w.u64(0x1122);
  w.bytes(token);
  return b;
}

TEST(SessionSetupTest, TheTokenIsReadRightAfterTheFixedPartAndTheResponseCarriesIt) {
  const Bytes token = {0x60, 0x48, 0x06, 0x06, 0x2B};
  auto q = SessionSetupRequest::parse(session_setup_request(0x60, token));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->security_buffer, token) << "read from header offset 88";
  EXPECT_EQ(q->security_buffer_offset, 0x60);
  EXPECT_EQ(q->previous_session_id, 0x1122u);

  Bytes out;
  ASSERT_TRUE((SessionSetupResponse{0x0001, token}.write_to(out)).ok());
  EXPECT_EQ(out, (Bytes{0x09, 0x00, 0x01, 0x00, 0x48, 0x00, 0x05, 0x00, 0x60, 0x48, 0x06, 0x06, 0x2B}));
  Bytes kept;
  EXPECT_FALSE((SessionSetupResponse{0, Bytes(0x10000)}.write_to(kept)).ok());
  EXPECT_TRUE(kept.empty());
}

Bytes tree_connect_request(const Bytes& path) {
  Bytes b;
  Writer w(b);
  w.u16(9);
  w.u16(0);
  w.u16(0x48);
  w.u16(static_cast<uint16_t>(path.size()));
  w.bytes(path);
  return b;
}

TEST(TreeConnectTest, ThePathAndItsOddForm) {
  const Bytes nine = utf16le("\\\\h\\share");
  ASSERT_EQ(nine.size(), 18u);
  auto q = TreeConnectRequest::parse(tree_connect_request(nine));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->path_str(), "\\\\h\\share");

  Bytes odd = nine;
  odd.pop_back();
  auto q17 = TreeConnectRequest::parse(tree_connect_request(odd));
  ASSERT_TRUE(q17.ok());
  EXPECT_EQ(q17->path_str(), std::nullopt);

  Bytes out;
  ASSERT_TRUE((TreeConnectResponse{kShareTypePipe, 0, 0, kMaximalAccessReadOnly}.write_to(out)).ok());
  EXPECT_EQ(out, (Bytes{0x10, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xA9, 0x00, 0x12, 0x00}));
}

TEST(FixedBodiesTest, TheErrorBodyAndTheFourByteBodies) {
  Bytes error;
  ASSERT_TRUE(ErrorResponse{}.write_to(error).ok());
  EXPECT_EQ(error, (Bytes{0x09, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i < 4; ++i) {
    Bytes four = {0xEE};
    ASSERT_TRUE(FourByteResponse{}.write_to(four).ok());
    EXPECT_EQ(four, (Bytes{0xEE, 0x04, 0x00, 0x00, 0x00}));
  }
}

TEST(SessionRequestsTest, EveryFieldCutShortIsNamedWithItsStructure) {
  const ShortBodyCase cases[] = {
      {"NegotiateRequest", negotiate_request(2, {0x0202, 0x0311}),
       {{"structure_size", 1}, {"dialect_count", 2}, {"security_mode", 4}, {"reserved", 6}, {"capabilities", 8},
        {"client_guid", 12}, {"negotiate_context_offset_or_client_start_time", 28}, {"dialects", 36},
        {"dialects", 39}},
       parser_of<NegotiateRequest>()},
      {"SessionSetupRequest", session_setup_request(88, Bytes{1, 2, 3}),
       {{"structure_size", 0}, {"flags", 2}, {"security_mode", 3}, {"capabilities", 4}, {"channel", 8},
        {"security_buffer_offset", 12}, {"security_buffer_length", 14}, {"previous_session_id", 16},
        {"security_buffer", 24}, {"security_buffer", 26}},
       parser_of<SessionSetupRequest>()},
      {"TreeConnectRequest", tree_connect_request(utf16le("\\\\h\\s")),
       {{"structure_size", 0}, {"flags", 2}, {"path_offset", 4}, {"path_length", 6}, {"path", 8}, {"path", 15}},
       parser_of<TreeConnectRequest>()},
  };
  for (const ShortBodyCase& c : cases) expect_each_short_field_named(c);
}

}  // namespace
}  // namespace pelk::smb
