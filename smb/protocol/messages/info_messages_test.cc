/*
 * Checks the parsers and writers against bodies built field by field with Writer. Four helpers
 * produce well-formed fixed parts, and the tests vary the declared length, the offset or the
 * trailing bytes to reach the bounded read's success and failure. The last test reuses all four
 * helpers to check which field a shortened body is blamed on.
 */
#include <gtest/gtest.h>

#include "smb/protocol/messages/info.h"
#include "smb/protocol/messages/short_body_table.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

// The offset, the length and the trailing bytes are independent, so a caller can make them
// disagree. The fixed part is 32 bytes whatever is passed.
Bytes query_directory_request(uint16_t name_offset, uint16_t name_length, const Bytes& after) {
  Bytes b;
  Writer w(b);
  w.u16(33);
  w.u8(0x25);
  w.u8(0x01);
  w.u32(0);
  // These two halves come back as FileId{9, 10}.
  w.u64(9);
  w.u64(10);
  w.u16(name_offset);
  w.u16(name_length);
  w.u32(65536);
  w.bytes(after);
  return b;
}

Bytes change_notify_request() {
  Bytes b;
  Writer w(b);
  w.u16(32);
  w.u16(kWatchTree);
  w.u32(4096);
  w.u64(1);
  w.u64(2);
  w.u32(0x17);
  w.u32(0);
  return b;
}

// The declared length is taken from input, so this body is consistent by construction; a shortened
// one has to be cut afterwards.
Bytes query_info_request(const Bytes& input) {
  Bytes b;
  Writer w(b);
  w.u16(41);
  w.u8(1);
  w.u8(0x22);
  w.u32(1024);
  w.u16(0x68);
  w.u16(0);
  w.u32(static_cast<uint32_t>(input.size()));
  w.u32(0);
  w.u32(0);
  w.u64(3);
  w.u64(4);
  w.bytes(input);
  return b;
}

// buffer_length is written as given, not measured from after, which lets a test declare more bytes
// than it supplies.
Bytes set_info_request(uint32_t buffer_length, const Bytes& after) {
  Bytes b;
  Writer w(b);
  w.u16(33);
  w.u8(1);
  w.u8(0x14);
  w.u32(buffer_length);
  w.u16(0x60);
  w.u16(0);
  w.u32(0);
  w.u64(5);
  w.u64(6);
  w.bytes(after);
  return b;
}

TEST(QueryDirectoryTest, ThePatternIsReadAtBodyOffset32) {
  // 0x60 is the pattern's real header offset, 64 + 32; 0x70 and 0 point elsewhere. All three must
  // yield the same pattern, which shows that the offset field has no influence.
  for (uint16_t offset : {0x60, 0x70, 0}) {
    auto q = QueryDirectoryRequest::parse(query_directory_request(offset, 2, Bytes{0x2A, 0x00}));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(utf16le_to_string(q->file_name), "*") << offset;
    EXPECT_EQ(q->file_information_class, 0x25);
    EXPECT_EQ(q->file_id, (FileId{9, 10}));
  }
  // Four bytes are declared and two follow, so the bounded read of file_name fails.
  auto cut = QueryDirectoryRequest::parse(query_directory_request(0x60, 4, Bytes{0x2A, 0x00}));
  ASSERT_FALSE(cut.ok());
  EXPECT_NE(cut.error().display().find("While parsing field 'file_name' in QueryDirectoryRequest"),
            std::string::npos);
}

TEST(SetInfoTest, ADeclaredBufferLongerThanTheBodyGivesTheBoundedText) {
  // The body is 32 fixed bytes plus 7, one short of the declared 8. The error must give byte 32,
  // where the buffer starts, and not 39, where the body ends.
  auto cut = SetInfoRequest::parse(set_info_request(8, Bytes(7, 0)));
  ASSERT_EQ(set_info_request(8, Bytes(7, 0)).size(), 39u);
  ASSERT_FALSE(cut.ok());
  // The whole text is compared, so a change to the wording of the bounded-read error shows up
  // here.
  EXPECT_EQ(cut.error().display(),
            "codec error: declared length 8 exceeds 7 bytes remaining in buffer at byte 32; "
            "While parsing field 'buffer' in SetInfoRequest");
  auto q = SetInfoRequest::parse(set_info_request(8, Bytes(8, 0xAB)));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->buffer, Bytes(8, 0xAB));
  EXPECT_EQ(info_type_of(q->info_type), InfoType::File);
  // 5 is the first code past Quota.
  EXPECT_EQ(info_type_of(5), std::nullopt);
  EXPECT_EQ(info_type_name(InfoType::FileSystem), "FileSystem");
}

TEST(InfoResponsesTest, TheHeadsAndTheTwoByteBody) {
  // A length of 24 appears as 0x18 in the fifth byte of the head, and 0x48 is the offset 72.
  const Bytes answer(24, 0x5C);
  Bytes out;
  ASSERT_TRUE((QueryInfoResponse{.buffer = answer}.write_to(out)).ok());
  ASSERT_EQ(out.size(), 8u + 24u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{0x09, 0x00, 0x48, 0x00, 0x18, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(out.begin() + 8, out.end()), answer);

  Bytes notify;
  // A default-constructed response has an empty span, so the head alone is written, with length 0.
  ASSERT_TRUE(ChangeNotifyResponse{}.write_to(notify).ok());
  EXPECT_EQ(notify, (Bytes{0x09, 0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00}));
  Bytes set;
  ASSERT_TRUE(SetInfoResponse{}.write_to(set).ok());
  EXPECT_EQ(set, (Bytes{0x02, 0x00}));
}

TEST(InfoRequestsTest, EveryFieldCutShortIsNamedWithItsStructure) {
  // Each pair holds a field and a body length at which parsing must stop on that field. Most
  // lengths are the field's own start; 31 falls inside SetInfoRequest's file_id (16 to 32), and 42
  // leaves two of the three input bytes. The payloads can't be empty: with a declared length of 0,
  // a body cut at the end of its fixed part would parse.
  const ShortBodyCase cases[] = {
      {"QueryDirectoryRequest", query_directory_request(0x60, 2, Bytes{0x2A, 0}),
       {{"structure_size", 0}, {"file_information_class", 2}, {"flags", 3}, {"file_index", 4}, {"file_id", 8},
        {"file_name_offset", 24}, {"file_name_length", 26}, {"output_buffer_length", 28}, {"file_name", 32}},
       parser_of<QueryDirectoryRequest>()},
      {"ChangeNotifyRequest", change_notify_request(),
       {{"structure_size", 0}, {"flags", 2}, {"output_buffer_length", 4}, {"file_id", 8}, {"completion_filter", 24},
        {"reserved", 28}},
       parser_of<ChangeNotifyRequest>()},
      {"QueryInfoRequest", query_info_request(Bytes{1, 2, 3}),
       {{"structure_size", 0}, {"info_type", 2}, {"file_information_class", 3}, {"output_buffer_length", 4},
        {"input_buffer_offset", 8}, {"reserved", 10}, {"input_buffer_length", 12}, {"additional_information", 16},
        {"flags", 20}, {"file_id", 24}, {"input_buffer", 40}, {"input_buffer", 42}},
       parser_of<QueryInfoRequest>()},
      {"SetInfoRequest", set_info_request(2, Bytes{1, 2}),
       {{"structure_size", 0}, {"info_type", 2}, {"file_information_class", 3}, {"buffer_length", 4},
        {"buffer_offset", 8}, {"reserved", 10}, {"additional_information", 12}, {"file_id", 16}, {"file_id", 31},
        {"buffer", 32}},
       parser_of<SetInfoRequest>()},
  };
  for (const ShortBodyCase& c : cases) expect_each_short_field_named(c);
}

}  // namespace
}  // namespace pelk::smb
