#include <gtest/gtest.h>

#include "smb/protocol/framing.h"
#include "smb/protocol/header.h"

namespace pelk::smb {
namespace {

// A valid 64-byte header: command Create, every other field distinct so a misplaced read shows.
Bytes header_bytes(uint32_t flags = 0) {
  Bytes b = {0xFE, 'S', 'M', 'B', 64, 0,                       // magic, structure size
             0x03, 0x00,                                       // credit charge
             0x16, 0x00, 0x00, 0xC0,                           // status
             0x05, 0x00,                                       // command
             0x1F, 0x00};                                      // credits
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  for (uint8_t v : {0x68, 0x00, 0x00, 0x00}) b.push_back(v);   // next command
  for (uint8_t v = 0x11; v <= 0x18; ++v) b.push_back(v);       // message id
  for (uint8_t v = 0x01; v <= 0x08; ++v) b.push_back(v);       // offset 32
  for (uint8_t v = 0x21; v <= 0x28; ++v) b.push_back(v);       // session id
  for (uint8_t v = 0xA0; v < 0xB0; ++v) b.push_back(v);        // signature
  return b;
}

TEST(HeaderParseTest, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* text;  // nullptr: parses
  };
  auto with = [](size_t at, std::initializer_list<uint8_t> v) {
    Bytes b = header_bytes();
    std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  Bytes short63 = header_bytes();
  short63.pop_back();
  Bytes size65_bad_command = with(4, {65, 0});
  size65_bad_command[12] = 0x13;
  const Case cases[] = {
      {"63 bytes", short63, "short SMB2 header"},
      {"empty", Bytes{}, "short SMB2 header"},
      {"SMB1 magic", with(0, {0xFF, 'S', 'M', 'B'}), "bad SMB2 magic"},
      {"size 65 and a bad command", size65_bad_command, "SMB2 header structure_size != 64"},
      {"command 0x12", with(12, {0x12, 0x00}), nullptr},
      {"command 0x13", with(12, {0x13, 0x00}), "unknown SMB2 command opcode"},
      {"command 0x100", with(12, {0x00, 0x01}), "unknown SMB2 command opcode"},
      {"64 bytes", header_bytes(), nullptr},
  };
  for (const Case& c : cases) {
    auto got = Smb2Header::parse(c.bytes);
    if (c.text == nullptr) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().display();
      EXPECT_TRUE(got->body.empty()) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      ASSERT_TRUE(got.error().is<ProtoError::Malformed>()) << c.name;
      EXPECT_EQ(got.error().as<ProtoError::Malformed>()->text, c.text) << c.name;
    }
  }
}

TEST(HeaderParseTest, FieldsAndTheTwoFormsOfOffset32) {
  auto sync = Smb2Header::parse(header_bytes(0));
  ASSERT_TRUE(sync.ok());
  const Smb2Header& h = sync->header;
  EXPECT_EQ(h.credit_charge, 3);
  EXPECT_EQ(h.status, 0xC0000016u);
  EXPECT_EQ(h.command, Command::Create);
  EXPECT_EQ(h.credits, 0x1F);
  EXPECT_EQ(h.next_command, 0x68u);
  EXPECT_EQ(h.message_id, 0x1817161514131211u);
  EXPECT_EQ(h.form, (std::variant<SyncForm, AsyncForm>(SyncForm{0x04030201, 0x08070605})));
  EXPECT_EQ(h.session_id, 0x2827262524232221u);
  EXPECT_EQ(h.signature[0], 0xA0);
  EXPECT_EQ(h.signature[15], 0xAF);

  auto async = Smb2Header::parse(header_bytes(kFlagAsyncCommand));
  ASSERT_TRUE(async.ok());
  EXPECT_EQ(async->header.form, (std::variant<SyncForm, AsyncForm>(AsyncForm{0x0807060504030201})));
}

TEST(HeaderParseTest, TheBodyIsEverythingAfterTheHeader) {
  Bytes b = header_bytes();
  b.insert(b.end(), {9, 8, 7});
  auto got = Smb2Header::parse(b);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(Bytes(got->body.begin(), got->body.end()), (Bytes{9, 8, 7}));
}

TEST(HeaderWriteTest, AParsedHeaderWritesBackTheSameBytesBehindWhatTheBufferHeld) {
  for (uint32_t flags : {0u, kFlagAsyncCommand | kFlagServerToRedir | kFlagSigned}) {
    const Bytes in = header_bytes(flags);
    auto parsed = Smb2Header::parse(in);
    ASSERT_TRUE(parsed.ok());
    Bytes out = {0xEE, 0xEE};
    ASSERT_TRUE(parsed->header.write(out).ok());
    ASSERT_EQ(out.size(), 66u);
    EXPECT_EQ(Bytes(out.begin() + 2, out.end()), in) << flags;
  }
}

TEST(HeaderWriteTest, MagicAndSizeAreAlwaysWrittenAndTheFormDecidesOffset32) {
  Smb2Header h;
  h.command = Command::OplockBreak;
  h.form = AsyncForm{0x1122334455667788};  // flags stay as the caller set them (0 here)
  Bytes out;
  ASSERT_TRUE(h.write(out).ok());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0xFE, 'S', 'M', 'B', 64, 0}));
  EXPECT_EQ(out[12], 0x12);
  EXPECT_EQ(out[16], 0x00) << "the writer does not set the async flag";
  EXPECT_EQ(Bytes(out.begin() + 32, out.begin() + 40), (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
}

TEST(FrameTest, LengthIsTwentyFourBitsBigEndianAndTooLongIsRefused) {
  Bytes out = {0x42};
  ASSERT_TRUE(encode_frame({}, out).ok());
  EXPECT_EQ(out, (Bytes{0x42, 0, 0, 0, 0}));

  const Bytes payload(0x012345, 0x5A);
  out.clear();
  ASSERT_TRUE(encode_frame(payload, out).ok());
  ASSERT_EQ(out.size(), 4u + 0x012345);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x00, 0x01, 0x23, 0x45}));
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), payload);

  const Bytes largest(kMaxFramePayload, 0);
  out.clear();
  ASSERT_TRUE(encode_frame(largest, out).ok());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0x00, 0xFF, 0xFF, 0xFF}));

  const Bytes too_long(kMaxFramePayload + 1, 0);
  out = {0x42};
  auto refused = encode_frame(too_long, out);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(),
            "malformed wire frame: payload of 16777216 bytes does not fit a Direct-TCP frame");
  EXPECT_EQ(out, Bytes{0x42}) << "a refused payload adds nothing";
}

TEST(CommandTest, NamesAsLogsShowThem) {
  EXPECT_EQ(command_name(Command::Negotiate), "Negotiate");
  EXPECT_EQ(command_name(Command::QueryDirectory), "QueryDirectory");
  EXPECT_EQ(command_name(Command::OplockBreak), "OplockBreak");
}

}  // namespace
}  // namespace pelk::smb
