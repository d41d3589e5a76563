/*
 * Checks the file-command messages byte by byte: CREATE and its contexts, READ, WRITE, IOCTL,
 * CLOSE, FLUSH and LOCK. Builder functions write request bodies with a Writer, taking declared
 * lengths or counts apart from the real data where a test needs the two to disagree. The tests
 * parse those bodies and compare fields or error texts, or encode responses and read them back at
 * fixed offsets. The last test cuts valid bodies short and expects the error to name the field
 * that ran out. Bodies start after the 64-byte header, so a header offset is 64 more than the body
 * offset.
 */
#include <gtest/gtest.h>

#include "smb/protocol/messages/close.h"
#include "smb/protocol/messages/create.h"
#include "smb/protocol/messages/ioctl.h"
#include "smb/protocol/messages/lock.h"
#include "smb/protocol/messages/read_write.h"
#include "smb/protocol/messages/short_body_table.h"
#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

// These readers do no bounds check, so a test should pin the buffer's size before reading near its
// end.
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// The upper half is widened before the shift; a uint16_t would be promoted to int, and shifting
// its top bit by 16 would not fit there.
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | uint32_t(le16(b, at + 2)) << 16; }
uint64_t le64(const Bytes& b, size_t at) { return le32(b, at) | uint64_t(le32(b, at + 4)) << 32; }

// Describes the variable parts of a CREATE body. The context offset and length are stated apart
// from tail, so a test can declare a chain that is not where, or not as long as, it says.
struct CreateShape {
  uint16_t name_offset = 0x80;
  Bytes name;
  uint32_t contexts_offset = 0;
  uint32_t contexts_length = 0;
  Bytes tail;  // after the name
};

// The fixed part is 56 bytes, so the name starts at body offset 56, which is header offset 0x78.
// NameLength comes from the real name and therefore always matches it; the name offset is whatever
// the shape says.
Bytes create_request(const CreateShape& s) {
  Bytes b;
  Writer w(b);
  w.u16(57);
  w.u8(0);
  w.u8(0);
  w.u32(2);
  w.u64(0);
  w.u64(0);
  w.u32(0x00120089);
  w.u32(0x80);
  w.u32(7);
  w.u32(1);
  w.u32(0x40);
  w.u16(s.name_offset);
  w.u16(static_cast<uint16_t>(s.name.size()));
  w.u32(s.contexts_offset);
  w.u32(s.contexts_length);
  w.bytes(s.name);
  w.bytes(s.tail);
  return b;
}

// One context entry, as a client lays it out.
Bytes context_entry(std::string_view name, const Bytes& data) {
  // A chain of one entry, so its Next is 0 and its size is 24 plus the data for a four-byte name.
  CreateContext c{Bytes(name.begin(), name.end()), data};
  Bytes out;
  CreateContext::encode_chain(std::span(&c, 1), out);
  return out;
}

// Overwrites Next, the first four bytes of an entry, in little-endian order; the entry must hold
// at least those four.
void set_next(Bytes& entry, uint32_t next) {
  for (int i = 0; i < 4; ++i) entry[i] = static_cast<uint8_t>(next >> (8 * i));
}

// The declared offset 0x80 is eight bytes beyond the name's real place. The parser still returns
// the whole name, because it reads on from the fixed part and just records the offset.
TEST(CreateRequestTest, TheNameIsReadAt0x78WhateverItsOffsetSays) {
  const Bytes name = utf16le("dir\\f.txt");
  auto q = CreateRequest::parse(create_request({0x80, name}));
  ASSERT_TRUE(q.ok()) << q.error().display();
  EXPECT_EQ(q->name, name);
  EXPECT_EQ(q->name_offset, 0x80);
  EXPECT_EQ(q->desired_access, 0x00120089u);
  EXPECT_EQ(q->create_options, 0x40u);
  EXPECT_TRUE(q->create_contexts.empty());
}

TEST(CreateRequestTest, TheContextChainIsTakenWhereItsOffsetSaysAndRefusedOutsideTheBody) {
  const Bytes name = utf16le("report");  // 12 bytes
  const CreateContext sent{Bytes{'A', 'A', 'P', 'L'}, Bytes(16, 0xA1)};
  Bytes chain;
  CreateContext::encode_chain(std::span(&sent, 1), chain);
  // 16 header bytes and a 4-byte name are padded to 24, and 16 data bytes follow: 40.
  ASSERT_EQ(chain.size(), 40u);
  Bytes tail(4 + chain.size(), 0);  // 4 bytes of padding to 8, then the chain
  std::copy(chain.begin(), chain.end(), tail.begin() + 4);

  // The name ends at body offset 56 + 12 = 68. Four bytes of padding put the chain at 72, which is
  // header offset 0x88, and 72 + 40 = 112 is the body's size.
  CreateShape shape{0x78, name, 0x88, 40, tail};
  const Bytes body = create_request(shape);
  ASSERT_EQ(body.size(), 112u);
  auto q = CreateRequest::parse(body);
  ASSERT_TRUE(q.ok()) << q.error().display();
  EXPECT_EQ(q->create_contexts, chain);
  auto contexts = CreateContext::parse_chain(q->create_contexts);
  ASSERT_TRUE(contexts.ok()) << contexts.error().display();
  ASSERT_EQ(contexts->size(), 1u);
  EXPECT_EQ((*contexts)[0], sent);
  EXPECT_EQ((*contexts)[0].name_text(), "AAPL");

  struct Bad {
    uint32_t offset;
    const char* text;
  };
  // 0x30 is 48, inside the header. 0x90 is body offset 80, and 80 + 40 = 120 runs past the 112
  // bytes, although 40 bytes do follow the name.
  for (const Bad& bad : {Bad{0x30, "create contexts offset before body"}, Bad{0x90, "create contexts out of range"}}) {
    shape.contexts_offset = bad.offset;
    auto refused = CreateRequest::parse(create_request(shape));
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(refused.error().is<ProtoError::Malformed>()) << refused.error().display();
    EXPECT_EQ(refused.error().as<ProtoError::Malformed>()->text, bad.text);
  }

  shape.contexts_offset = 0x88;
  // After the name come 4 bytes of padding and 40 of chain, 44 in all. The reader refuses the
  // length before the chain's offset is looked at, so the text is the reader's own and not one of
  // the two above.
  shape.contexts_length = 50;  // more than follows the name
  auto short_chain = CreateRequest::parse(create_request(shape));
  ASSERT_FALSE(short_chain.ok());
  EXPECT_NE(short_chain.error().display().find("declared length 50 exceeds 44 bytes remaining in buffer"),
            std::string::npos)
      << short_chain.error().display();
}

TEST(CreateContextTest, ChainRefusalsHaveTheirTexts) {
  struct Case {
    const char* name;
    Bytes chain;
    const char* text;
  };
  // The header alone satisfies the 16-byte minimum, so the refusal comes from the name check: 16 +
  // 4 = 20 is more than 16.
  Bytes name_out(16, 0);
  name_out[4] = 16;  // NameOffset 16
  name_out[6] = 4;   // NameLength 4, with only the 16 header bytes there
  // This entry is 32 bytes with its data at 24, so a DataLength of 9 ends at 33.
  Bytes data_out = context_entry("AAPL", Bytes(8, 1));
  data_out[12] = 9;  // DataLength 9 where 8 are left
  // Next is 32, exactly the bytes left, which the range check lets through. The next round then
  // finds no bytes for a header, hence the "too short" text instead of "out of range".
  Bytes next_at_end = context_entry("AAPL", Bytes(8, 1));
  set_next(next_at_end, static_cast<uint32_t>(next_at_end.size()));
  Bytes next_past = context_entry("AAPL", Bytes(8, 1));
  // Next is 40 where 32 bytes are left, so the range check itself refuses it.
  set_next(next_past, static_cast<uint32_t>(next_past.size() + 8));
  const Case cases[] = {
      {"fifteen bytes", Bytes(15, 0), "create context too short"},
      {"name past the entry", name_out, "create context name out of range"},
      {"data past the entry", data_out, "create context data out of range"},
      {"next at the end", next_at_end, "create context too short"},
      {"next past the end", next_past, "create context out of range"},
  };
  for (const Case& c : cases) {
    auto got = CreateContext::parse_chain(c.chain);
    ASSERT_FALSE(got.ok()) << c.name;
    ASSERT_TRUE(got.error().is<ProtoError::Malformed>()) << c.name;
    EXPECT_EQ(got.error().as<ProtoError::Malformed>()->text, c.text) << c.name;
  }
  Bytes empty_data = context_entry("MxAc", {});
  // 255 lies far outside the 24-byte entry, but the parser looks at DataOffset only when there is
  // data to copy.
  empty_data[10] = 0xFF;  // DataOffset anywhere when DataLength is 0
  auto ok = CreateContext::parse_chain(empty_data);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE((*ok)[0].data.empty());
  // No bytes at all is a valid chain with no entries, unlike one to fifteen bytes, which cannot
  // hold a header.
  EXPECT_TRUE(CreateContext::parse_chain({})->empty());
}

TEST(CreateContextTest, NamesShowAsTextWithInvalidUtf8Replaced) {
  EXPECT_EQ((CreateContext{Bytes{'M', 'x', 'A', 'c'}, {}}.name_text()), "MxAc");
  // 0xFF can never start a UTF-8 sequence and the final 0xC3 lacks its second byte, so each
  // becomes U+FFFD, the bytes EF BF BD. The literal is split before B because a hex escape would
  // otherwise take that letter as another digit.
  EXPECT_EQ((CreateContext{Bytes{'A', 0xFF, 'B', 0xC3}, {}}.name_text()), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
}

// Builds a query of 4 + 4 + 8 + 8 = 24 bytes, the shortest the reply function accepts. The reply
// function does not read the last eight.
Bytes aapl_query(uint64_t bitmap, uint32_t command = 1) {
  Bytes b;
  Writer w(b);
  w.u32(command);
  w.u32(0);
  w.u64(bitmap);
  w.u64(0x7);
  return b;
}

TEST(AaplReplyTest, RepliesFollowTheRequestedBitmap) {
  auto full = CreateContext::aapl_server_query_reply(aapl_query(0x7), kModel, true);
  ASSERT_TRUE(full.has_value());
  // Command 1, a zero word, the bitmap 7, then one part per bit: the value 2 for server-side copy,
  // a zero 64-bit value, and the model as a zero word, its byte length 12 and its text. The 40
  // bytes here plus 12 of UTF-16 make 52.
  Bytes want = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0};
  const Bytes model = utf16le("pelkOS");
  want.insert(want.end(), model.begin(), model.end());
  EXPECT_EQ(full->data, want);
  EXPECT_EQ(full->data.size(), 52u);
  EXPECT_EQ(full->name, (Bytes{'A', 'A', 'P', 'L'}));

  // With bit 0x1 alone the reply is the 16-byte head and one 64-bit value. That value is still
  // sent when server-side copy is off, as 0.
  auto caps = CreateContext::aapl_server_query_reply(aapl_query(0x1), kModel, false);
  ASSERT_TRUE(caps.has_value());
  EXPECT_EQ(caps->data.size(), 24u);
  EXPECT_EQ(le64(caps->data, 16), 0u) << "no server-side copy on this share";
  // Bit 0x8 is outside the mask, so there is a reply but its bitmap is 0 and no parts follow. An
  // unknown bit is not the same as no reply.
  auto none = CreateContext::aapl_server_query_reply(aapl_query(0x8), kModel, true);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->data.size(), 16u);
  EXPECT_EQ(le64(none->data, 8), 0u);

  // A command other than 1 gets no reply, even with a known bitmap and the full length.
  EXPECT_FALSE(CreateContext::aapl_server_query_reply(aapl_query(0x7, 2), kModel, true).has_value());
  EXPECT_FALSE(CreateContext::aapl_server_query_reply(Bytes(23, 0), kModel, true).has_value());

  Bytes chain;
  // The entry is checked at its wire offsets first and then parsed back, so a mistake shared by
  // encoder and parser would still show.
  CreateContext::encode_chain(std::span(&*full, 1), chain);
  EXPECT_EQ(le32(chain, 0), 0u) << "Next";
  EXPECT_EQ(le16(chain, 4), 16) << "NameOffset";
  EXPECT_EQ(le16(chain, 6), 4) << "NameLength";
  EXPECT_EQ(le16(chain, 10), 24) << "DataOffset";
  EXPECT_EQ(le32(chain, 12), 52u) << "DataLength";
  // The 4-byte name ends at 20 and is padded to 24, where the 52 data bytes start.
  EXPECT_EQ(chain.size(), 24u + 52u);
  auto back = CreateContext::parse_chain(chain);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, std::vector<CreateContext>{*full});
}

TEST(CreateResponseTest, TheFixedPartAndTheChainAfterIt) {
  CreateResponse r;
  r.create_action = kFileCreated;
  r.end_of_file = 5;
  r.file_attributes = kFileAttributeDirectory;
  // Two different halves, so that swapping persistent and volatile would fail the checks at 64 and
  // 72.
  r.file_id = {0x1111, 0x2222};
  Bytes plain;
  ASSERT_TRUE(r.write_to(plain).ok());
  // The fixed part is 88 bytes although its size field says 89.
  ASSERT_EQ(plain.size(), 88u);
  EXPECT_EQ(le16(plain, 0), 89);
  EXPECT_EQ(le32(plain, 4), 2u);
  // EndOfFile follows 8 bytes of small fields and five 64-bit values: 8 + 5 * 8 = 48.
  EXPECT_EQ(le64(plain, 48), 5u);
  EXPECT_EQ(le32(plain, 56), 0x10u);
  EXPECT_EQ(le64(plain, 64), 0x1111u);
  EXPECT_EQ(le64(plain, 72), 0x2222u);
  // Without contexts, both the chain's offset and its length are 0.
  EXPECT_EQ(le32(plain, 80), 0u);
  EXPECT_EQ(le32(plain, 84), 0u);

  r.contexts.push_back(*CreateContext::aapl_server_query_reply(aapl_query(0x7), kModel, true));
  Bytes with;
  ASSERT_TRUE(r.write_to(with).ok());
  // 152 is the header's 64 plus the 88 fixed bytes. The length 76 is the 24 bytes up to the data
  // plus the reply's 52.
  EXPECT_EQ(le32(with, 80), 152u);
  EXPECT_EQ(le32(with, 84), 76u);
  EXPECT_EQ(with.size(), 88u + 76u);
}

// The fields take 48 bytes and resize adds zeros up to body_size, so 49 gives the one-byte buffer
// and 48 leaves it out. A smaller size would cut into the fields.
Bytes read_request(size_t body_size) {
  Bytes b;
  Writer w(b);
  w.u16(49);
  w.u8(0x50);
  w.u8(0);
  w.u32(65536);
  w.u64(4096);
  w.u64(1);
  w.u64(2);
  w.u32(1);
  w.u32(0);
  w.u32(0);
  w.u16(0);
  w.u16(0);
  b.resize(body_size, 0);
  return b;
}

// The fixed part is 48 bytes and the data follows directly, whatever data_offset says. length is
// written as given and may differ from the data's size.
Bytes write_request(uint32_t length, uint16_t data_offset, const Bytes& data) {
  Bytes b;
  Writer w(b);
  w.u16(49);
  w.u16(data_offset);
  w.u32(length);
  w.u64(8192);
  w.u64(3);
  w.u64(4);
  w.u32(0);
  w.u32(0);
  w.u16(0);
  w.u16(0);
  w.u32(0);
  w.bytes(data);
  return b;
}

TEST(ReadWriteTest, TheOneByteBufferAndTheDataAt0x70) {
  // All the fixed fields are there at 48 bytes; the parse fails just because the one-byte buffer
  // after them is missing.
  auto short48 = ReadRequest::parse(read_request(48));
  ASSERT_FALSE(short48.ok());
  EXPECT_NE(short48.error().display().find("While parsing field 'buffer' in ReadRequest"), std::string::npos);
  auto q = ReadRequest::parse(read_request(49));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->length, 65536u);
  EXPECT_EQ(q->offset, 4096u);
  EXPECT_EQ(q->file_id, (FileId{1, 2}));

  Bytes data(4096);
  // The pattern makes a shifted view visible: starting 8 bytes late would give 56 first instead of
  // 0. Its first three bytes, 0, 7 and 14, come back in the READ response below.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  // The data is viewed in the body it was parsed from, which outlives it here.
  const Bytes write_body = write_request(4096, 0x78, data);
  auto wq = WriteRequest::parse(write_body);
  ASSERT_TRUE(wq.ok());
  EXPECT_EQ(Bytes(wq->data.begin(), wq->data.end()), data) << "read from header offset 0x70";
  // The declared offset is kept as sent, 0x78, while the data was taken from 64 + 48 = 112, which
  // is 0x70.
  EXPECT_EQ(wq->data_offset, 0x78);
  EXPECT_EQ(wq->file_id, (FileId{3, 4}));

  // A zero length yields empty data even though one byte follows the fixed part.
  auto empty = WriteRequest::parse(write_request(0, 0x70, Bytes{0}));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->data.empty());
  auto none = WriteRequest::parse(write_request(0, 0x70, {}));
  ASSERT_TRUE(none.ok()) << "a WRITE of no bytes may end at its fixed part";
  EXPECT_TRUE(none->data.empty());
  // One byte more is declared than follows. The message's byte 48 is a body offset, the point
  // where the data begins.
  auto over = WriteRequest::parse(write_request(4097, 0x70, data));
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().display().find("declared length 4097 exceeds 4096 bytes remaining in buffer at byte 48; "
                                        "While parsing field 'data' in WriteRequest"),
            std::string::npos)
      << over.error().display();

  Bytes rsp;
  ASSERT_TRUE((ReadResponse{std::span(data).first(3)}.write_to(rsp)).ok());
  // 17 is the size field, 80 the data offset (64 + 16 fixed bytes) and 3 the data length; the
  // three data bytes follow the 16 fixed ones.
  EXPECT_EQ(rsp, (Bytes{17, 0, 80, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 14}));
  Bytes wrsp;
  ASSERT_TRUE((WriteResponse{4096}.write_to(wrsp)).ok());
  // 4096 is 0x1000, so its little-endian bytes are 0, 0x10, 0, 0, starting at offset 4.
  EXPECT_EQ(wrsp, (Bytes{17, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The fixed part is 56 bytes, which puts the input at header offset 0x78. input_count is
// independent of the input so that a test can overstate it.
Bytes ioctl_request(uint32_t input_count, const Bytes& input) {
  Bytes b;
  Writer w(b);
  w.u16(57);
  w.u16(0);
  w.u32(0x00140078);
  w.u64(5);
  w.u64(6);
  w.u32(0x78);
  w.u32(input_count);
  w.u32(0);
  w.u32(0x78);
  w.u32(0);
  w.u32(32);
  w.u32(1);
  w.u32(0);
  w.bytes(input);
  return b;
}

TEST(IoctlTest, TheInputAndTheResponse) {
  auto q = IoctlRequest::parse(ioctl_request(3, Bytes{9, 8, 7}));
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->input, (Bytes{9, 8, 7}));
  EXPECT_EQ(q->ctl_code, 0x00140078u);
  EXPECT_EQ(q->max_output_response, 32u);
  // Four bytes are declared where three follow, and the input starts at body offset 56.
  auto over = IoctlRequest::parse(ioctl_request(4, Bytes{9, 8, 7}));
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().display().find("declared length 4 exceeds 3 bytes remaining in buffer at byte 56; "
                                        "While parsing field 'input' in IoctlRequest"),
            std::string::npos);

  Bytes out;
  ASSERT_TRUE((IoctlResponse{0x00140078, {5, 6}, Bytes{1, 2}}.write_to(out)).ok());
  // 48 fixed bytes and two of output; the size field below says 49 whatever the output's length.
  ASSERT_EQ(out.size(), 50u);
  EXPECT_EQ(le16(out, 0), 49);
  EXPECT_EQ(le32(out, 4), 0x00140078u);
  EXPECT_EQ(le64(out, 8), 5u);
  // The output starts right after the fixed part: 64 + 48 = 112.
  EXPECT_EQ(le32(out, 32), 112u) << "OutputOffset";
  EXPECT_EQ(le32(out, 36), 2u) << "OutputCount";
}

TEST(IoctlTest, TheCopyRequestHeadAndTheFixedOutputs) {
  Bytes copy;
  Writer w(copy);
  // Eight different bytes, so a wrong byte order in the id would show. The id's two halves are
  // followed by eight more key bytes, whose last one is marked with 0xAA to prove that the tail is
  // read to its end.
  w.u64(0x0102030405060708);
  w.u64(9);
  w.bytes(Bytes{0, 0, 0, 0, 0, 0, 0, 0xAA});
  w.u32(2);
  w.u32(0);
  auto head = CopyChunkCopy::parse(copy);
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(head->source, (FileId{0x0102030405060708, 9}));
  EXPECT_EQ(head->key_tail[7], 0xAA);
  EXPECT_EQ(head->chunk_count, 2u);
  // 16 bytes of id, 8 of key tail, the count and a reserved word make 32, so 31 is one short.
  EXPECT_FALSE(CopyChunkCopy::parse(std::span(copy).first(31)).ok()) << "the 32 bytes before the chunks are needed";

  Bytes key;
  ResumeKeyResponse{.key = {5, 6}}.write_to(key);
  ASSERT_EQ(key.size(), ResumeKeyResponse::kSize);
  EXPECT_EQ(le64(key, 0), 5u);
  EXPECT_EQ(le64(key, 8), 6u);
  // The key's first 16 bytes hold the FileId; the remaining 16 must be written as zeros and not
  // left out.
  EXPECT_EQ(Bytes(key.begin() + 16, key.end()), Bytes(16, 0))
      << "8 zero bytes of key, ContextLength 0, then the 4 bytes of Context clients read";

  Bytes copied;
  CopyChunkResponse{1, 2, 3}.write_to(copied);
  EXPECT_EQ(copied, (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

  Bytes info;
  // Capabilities take 4 bytes and the GUID 16, which places the security mode at 20 and the
  // dialect at 22. One nonzero GUID byte is enough to see where the GUID begins.
  ValidateNegotiateInfoResponse{.capabilities = 7, .server_guid = {0x11}, .security_mode = 1, .dialect = 0x0311}
      .write_to(info);
  ASSERT_EQ(info.size(), ValidateNegotiateInfoResponse::kSize);
  EXPECT_EQ(le32(info, 0), 7u);
  EXPECT_EQ(info[4], 0x11);
  EXPECT_EQ(le16(info, 20), 1);
  EXPECT_EQ(le16(info, 22), 0x0311);
}

TEST(CloseTest, WithoutThePostQueryFlagEverythingIsZero) {
  Bytes out;
  ASSERT_TRUE(CloseResponse{}.write_to(out).ok());
  EXPECT_EQ(out.size(), 60u);
  EXPECT_EQ(le16(out, 0), 60);
  // After the two-byte size field, the other 58 of the 60 bytes are 0.
  EXPECT_EQ(Bytes(out.begin() + 2, out.end()), Bytes(58, 0));
}

// The size field 24 is exact here: 2 + 2 + 4 + 16. The ids 7 and 8 tell the two halves apart.
Bytes close_request() {
  Bytes b;
  Writer w(b);
  w.u16(24);
  w.u16(1);
  w.u32(0);
  w.u64(7);
  w.u64(8);
  return b;
}

// Same layout as the CLOSE body, but FlushRequest reads the id as two fields of its own, which
// changes the names in its errors.
Bytes flush_request() {
  Bytes b;
  Writer w(b);
  w.u16(24);
  w.u16(0);
  w.u32(0);
  w.u64(7);
  w.u64(8);
  return b;
}

// A LOCK body as clients send it: the fixed part on FileId (5, 6), then the elements.
Bytes lock_request(uint16_t lock_count, const std::vector<LockElement>& locks) {
  // The fixed part is 24 bytes and an element another 24 (8 + 8 + 4 + 4). lock_count is written as
  // given, so it can disagree with the elements that follow.
  Bytes b;
  Writer w(b);
  w.u16(48);
  w.u16(lock_count);
  w.u32(0x11);  // LockSequence
  FileId{5, 6}.write(w);
  for (const LockElement& l : locks) {
    w.u64(l.offset);
    w.u64(l.length);
    w.u32(l.flags);
    w.u32(l.reserved);
  }
  return b;
}

TEST(LockRequestTest, ElementsAsDeclaredAndAtLeastOne) {
  // The first range ends exactly at 2^64, where a 64-bit sum wraps to 0, and the second has length
  // 0 and a nonzero reserved word. Parsing must return both untouched and not judge the ranges.
  const std::vector<LockElement> two = {{.offset = 0xFFFFFFFFFFFFFFF0, .length = 0x10, .flags = kLockFlagExclusive},
                                        {.offset = 7, .length = 0, .flags = kLockFlagUnlock, .reserved = 9}};
  Bytes body = lock_request(2, two);
  body.push_back(0xAA);  // trailing padding is not an element
  auto q = LockRequest::parse(body);
  ASSERT_TRUE(q.ok()) << q.error().display();
  EXPECT_EQ(q->structure_size, 48);
  EXPECT_EQ(q->lock_sequence, 0x11u);
  EXPECT_EQ(q->file_id, (FileId{5, 6}));
  EXPECT_EQ(q->locks, two);

  // One element is declared and two are present; the second is left unread like the padding above.
  auto one_of_two = LockRequest::parse(lock_request(1, two));
  ASSERT_TRUE(one_of_two.ok());
  EXPECT_EQ(one_of_two->locks, std::vector<LockElement>{two[0]}) << "LockCount, not the body, counts elements";

  // A count of zero is refused even though elements follow in the body.
  auto none = LockRequest::parse(lock_request(0, two));
  ASSERT_FALSE(none.ok());
  ASSERT_TRUE(none.error().is<ProtoError::Codec>());
  EXPECT_NE(none.error().display().find("a LOCK request names at least one range"), std::string::npos)
      << none.error().display();

  // A count far beyond the body is refused on the bytes, not by reserving room for it.
  auto huge = LockRequest::parse(lock_request(0xFFFF, two));
  // 65535 elements of 24 bytes are 1572840 bytes, while the two present take 48.
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().display().find("declared length 1572840 exceeds 48 bytes remaining"), std::string::npos)
      << huge.error().display();
}

TEST(FileRequestsTest, EveryFieldCutShortIsNamedWithItsStructure) {
  // A body cut to the paired number of bytes fails in the named field. Variable fields appear
  // twice, with nothing of them left and with one byte missing: the two-byte name at 56 and 57,
  // the eight-byte chain at 58 and 65. A FileId can fail in either half, so most requests list
  // file_id at both. Offsets follow from the field widths, so adding or resizing a field shifts
  // the pairs after it.
  const ShortBodyCase cases[] = {
      {"CreateRequest", create_request({0x78, utf16le("a"), 0x7A, 8, Bytes(8, 0)}),
       {{"structure_size", 0}, {"security_flags", 2}, {"requested_oplock_level", 3}, {"impersonation_level", 4},
        {"smb_create_flags", 8}, {"reserved", 16}, {"desired_access", 24}, {"file_attributes", 28},
        {"share_access", 32}, {"create_disposition", 36}, {"create_options", 40}, {"name_offset", 44},
        {"name_length", 46}, {"create_contexts_offset", 48}, {"create_contexts_length", 52}, {"name", 56},
        {"name", 57}, {"create_contexts", 58}, {"create_contexts", 65}},
       parser_of<CreateRequest>()},
      {"CloseRequest", close_request(),
       {{"structure_size", 0}, {"flags", 2}, {"reserved", 4}, {"file_id", 8}, {"file_id", 16}},
       parser_of<CloseRequest>()},
      {"FlushRequest", flush_request(),
       {{"structure_size", 0}, {"reserved1", 2}, {"reserved2", 4}, {"file_id_persistent", 8},
        {"file_id_volatile", 16}},
       parser_of<FlushRequest>()},
      {"ReadRequest", read_request(49),
       {{"structure_size", 0}, {"padding", 2}, {"flags", 3}, {"length", 4}, {"offset", 8}, {"file_id", 16},
        {"file_id", 24}, {"minimum_count", 32}, {"channel", 36}, {"remaining_bytes", 40},
        {"read_channel_info_offset", 44}, {"read_channel_info_length", 46}, {"buffer", 48}},
       parser_of<ReadRequest>()},
      {"WriteRequest", write_request(2, 0x70, Bytes{1, 2}),
       {{"structure_size", 0}, {"data_offset", 2}, {"length", 4}, {"offset", 8}, {"file_id", 16},
        {"file_id", 24}, {"channel", 32}, {"remaining_bytes", 36}, {"write_channel_info_offset", 40},
        {"write_channel_info_length", 42}, {"flags", 44}, {"data", 48}, {"data", 49}},
       parser_of<WriteRequest>()},
      {"LockRequest", lock_request(1, {{.offset = 1, .length = 2, .flags = kLockFlagShared}}),
       {{"structure_size", 0}, {"lock_count", 2}, {"lock_sequence", 4}, {"file_id", 8}, {"file_id", 16},
        {"locks", 24}, {"locks", 47}},
       parser_of<LockRequest>()},
      {"IoctlRequest", ioctl_request(2, Bytes{1, 2}),
       {{"structure_size", 0}, {"reserved", 2}, {"ctl_code", 4}, {"file_id", 8}, {"input_offset", 24},
        {"input_count", 28}, {"max_input_response", 32}, {"output_offset", 36}, {"output_count", 40},
        {"max_output_response", 44}, {"flags", 48}, {"reserved2", 52}, {"input", 56}, {"input", 57}},
       parser_of<IoctlRequest>()},
  };
  for (const ShortBodyCase& c : cases) expect_each_short_field_named(c);

  // The FileId's own field is named inside the request's.
  const Bytes close = close_request();
  // 20 bytes hold the 8 before the id, all of persistent and half of volatile.
  auto cut = CloseRequest::parse(std::span(close).first(20));
  ASSERT_FALSE(cut.ok());
  const auto* codec = cut.error().as<ProtoError::Codec>();
  ASSERT_NE(codec, nullptr);
  // The inner context comes first: the FileId's reader reports its own field, then FileId::read
  // adds the request's.
  EXPECT_EQ(codec->error.contexts,
            (std::vector<std::string>{"While parsing field 'volatile' in FileId",
                                      "While parsing field 'file_id' in CloseRequest"}));
}

}  // namespace
}  // namespace pelk::smb
