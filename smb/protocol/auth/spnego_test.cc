/*
 * Pins the SPNEGO encoder to exact bytes and runs the decoders over valid and malformed tokens
 * written as hex. The encoder tests also decode their own output, so both directions must agree.
 * The decoder tests are tables: each row holds a token and either the fields it should give or the
 * failure text it should produce. Rows are reported by description or by token, which tells them
 * apart when one fails.
 */
#include "smb/protocol/auth/spnego.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "smb/protocol/auth/testing/auth_expect.h"

namespace pelk::smb::spnego {
namespace {

using testing::failure_text;
using testing::hex;

const Bytes kNtlm(std::begin(kNtlmsspOid), std::end(kNtlmsspOid));

TEST(SpnegoEncode, RespTokensHaveTheirExactBytes) {
  // From outside in: A1 holds 7 bytes, the SEQUENCE 5, the [0] field 3, and the ENUMERATED one
  // byte, 00. The three absent fields add nothing.
  EXPECT_EQ(platform::to_hex(encode_resp_token(kAcceptCompleted, {}, {}, {})), "a1073005a0030a0100");

  // 200 is above 127, the largest length that fits DER's short form, so the lengths around this
  // token take an extra byte.
  Bytes token(200, 0x5a);
  Bytes mic(16, 0x11);
  Bytes out = encode_resp_token(kAcceptIncomplete, kNtlm, token, mic);
  // A1 and the SEQUENCE need the long form; the 200-byte token is written as 04 81 C8.
  const Bytes marker = {0xa2, 0x81, 0xcb, 0x04, 0x81, 0xc8};
  // The [2] length 0xCB is 203: 200 token bytes plus the three header bytes 04 81 C8.
  EXPECT_NE(std::search(out.begin(), out.end(), marker.begin(), marker.end()), out.end());

  auto back = decode_resp_token(out);
  ASSERT_TRUE(back.ok()) << failure_text(back.error());
  EXPECT_EQ(back->negState, kAcceptIncomplete);
  EXPECT_EQ(back->supportedMech, kNtlm);
  EXPECT_EQ(back->responseToken, token);
  EXPECT_EQ(back->mechListMIC, mic);
}

TEST(SpnegoEncode, InitResponseListsNtlmsspOnly) {
  Bytes init = encode_init_response();
  EXPECT_EQ(platform::to_hex(init), "601c06062b0601050502a012301" "0a00e300c060a2b06010401823702020a");
  auto back = decode_init_token(init);
  ASSERT_TRUE(back.ok()) << failure_text(back.error());
  EXPECT_EQ(back->mechTypes, std::vector<Bytes>{kNtlm});
  // No mechToken was written, so the optional must be unset, not an empty string.
  EXPECT_FALSE(back->mechToken.has_value());
}

TEST(SpnegoDecode, InitTokensDecode) {
  // The two OIDs differ only in their fourth byte, 86 against 82. The decoder accepts mechanisms
  // it has no constant for and hands back their contents in the order sent.
  const Bytes krb5 = hex("2a864886f712010202");
  const Bytes ms_krb5 = hex("2a864882f712010202");
  struct Case {
    const char* what;
    const char* token;
    std::vector<Bytes> mechs;
    std::optional<Bytes> mech_token;
  };
  // In the last column `{}` means no token at all, while `Bytes{}` means a token that is present
  // with zero length. In the four-byte length row, 84 announces four length bytes, 00000020, for
  // 32 bytes of content. The replacement row carries three tokens, and the last, 0102, is the one
  // kept.
  const Case cases[] = {
      {"NTLMSSP with a token", "602206062b0601050502a0183016a00e300c060a2b06010401823702020aa2040402abcd", {kNtlm},
       Bytes{0xab, 0xcd}},
      {"mechTypes and no token", "601c06062b0601050502a0123010a00e300c060a2b06010401823702020a", {kNtlm}, {}},
      {"a Kerberos-only list", "602606062b0601050502a01c301aa018301606092a864882f71201020206092a864886f712010202",
       {ms_krb5, krb5}, {}},
      {"an empty SEQUENCE", "600c06062b0601050502a0023000", {}, {}},
      {"reqFlags, a [4] and a mechListMIC skipped",
       "602e06062b0601050502a0243022a103030100a4020500a00e300c060a2b06010401823702020aa3020400a2030401ff", {kNtlm},
       Bytes{0xff}},
      {"a later token replaces an earlier one", "601e06062b0601050502a0143012a2040402aaaaa2040402bbbba20404020102",
       {}, Bytes{0x01, 0x02}},
      {"a four-byte length form",
       "60840000002006062b0601050502a0163014a00e300c060a2b06010401823702020aa2020400", {kNtlm}, Bytes{}},
      {"bytes after the token", "600c06062b0601050502a0023000ffff", {}, {}},
  };
  for (const auto& c : cases) {
    auto r = decode_init_token(hex(c.token));
    // The assertion stops the test before a failed result is dereferenced below.
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure_text(r.error());
    EXPECT_EQ(r->mechTypes, c.mechs) << c.what;
    EXPECT_EQ(r->mechToken, c.mech_token) << c.what;
  }
}

TEST(SpnegoDecode, RespTokensDecode) {
  struct Case {
    const char* what;
    const char* token;
    std::optional<uint8_t> state;
    std::optional<Bytes> response;
  };
  // The same distinction holds here: `{}` is an absent field and `Bytes{}` an empty one. The third
  // row puts an unknown [4] ahead of the known fields, so skipping it must leave the reader at the
  // start of [0].
  const Case cases[] = {
      {"state only", "a1073005a0030a0101", kAcceptIncomplete, {}},
      {"a token and no state", "a1083006a2040402cafe", {}, Bytes{0xca, 0xfe}},
      {"a [4] element skipped", "a110300ea403020105a0030a0103a2020400", kRequestMic, Bytes{}},
      {"an empty SEQUENCE", "a1023000", {}, {}},
  };
  for (const auto& c : cases) {
    auto r = decode_resp_token(hex(c.token));
    ASSERT_TRUE(r.ok()) << c.what << ": " << failure_text(r.error());
    EXPECT_EQ(r->negState, c.state) << c.what;
    EXPECT_EQ(r->responseToken, c.response) << c.what;
  }
}

TEST(SpnegoDecode, EachMalformedTokenNamesItsFault) {
  struct Case {
    bool init;
    const char* token;
    const char* text;
  };
  // In the rows with deeper faults the enclosing lengths are correct, so the decoder gets as far
  // as the intended element. In 601106062b0601050502a0073005a203040501 the outer 17 bytes, the 7
  // and the 5 all add up, and only the innermost 04 05 claims five bytes where one is left.
  const Case cases[] = {
      {true, "", "DER tag truncated"},
      {true, "600806062b0601050502", "DER tag truncated"},                    // nothing after the OID
      {true, "600e06062b0601050502a0043002a000", "DER tag truncated"},        // an empty mechTypes
      {true, "60", "DER length truncated"},
      {true, "6081", "DER length truncated"},
      {true, "60830001", "DER length truncated"},
      {true, "600f06062b0601050502a0053003a00130", "DER length truncated"},  // mechTypes holds one byte
      {true, "60800000", "DER length form unsupported"},
      {true, "60850000000000", "DER length form unsupported"},
      {false, "a1073080a0030a0100", "DER length form unsupported"},
      {true, "601006062b", "DER content truncated"},
      {true, "601106062b0601050502a0073005a203040501", "DER content truncated"},
      {true, "a1023000", "unexpected DER tag"},
      {true, "600a04062b0601050502a000", "unexpected DER tag"},                      // no OID first
      {true, "601006062b0601050502a0063004a0023100", "unexpected DER tag"},          // mechTypes not a SEQUENCE
      {true, "601206062b0601050502a0083006a00430020a00", "unexpected DER tag"},      // not an OID in mechTypes
      {true, "601006062b0601050502a0063004a2023000", "unexpected DER tag"},          // mechToken not an OCTET STRING
      {true, "600d06072b060105050201a0023000", "not an SPNEGO token"},              // a seventh OID byte
      {true, "600c06062b0601050503a0023000", "not an SPNEGO token"},
      {false, "6000", "unexpected DER tag"},
      {false, "a1023100", "unexpected DER tag"},
      {false, "a1073005a003020101", "unexpected DER tag"},  // negState not ENUMERATED
      {false, "a1073005a303020100", "unexpected DER tag"},  // mechListMIC not an OCTET STRING
      {false, "a1083006a0040a020001", "NegState ENUMERATED not 1 byte"},
      {false, "a1073005a0030a0104", "invalid NegState"},
  };
  for (const auto& c : cases) {
    Bytes token = hex(c.token);
    // The flag picks the decoder. The same bytes can be right for one and wrong for the other:
    // a1023000 is a valid response token but fails as an init token on its first tag.
    if (c.init) {
      auto r = decode_init_token(token);
      ASSERT_FALSE(r.ok()) << c.token;
      // Comparing the text as well catches a token that is refused for some other reason than the
      // one its row is about.
      EXPECT_EQ(failure_text(r.error()), c.text) << c.token;
    } else {
      auto r = decode_resp_token(token);
      ASSERT_FALSE(r.ok()) << c.token;
      EXPECT_EQ(failure_text(r.error()), c.text) << c.token;
    }
  }
}

}  // namespace
}  // namespace pelk::smb::spnego
