#include <gtest/gtest.h>

#include "smb/protocol/allocation_watch.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"
#include "smb/protocol/writer.h"

namespace pelk::smb {
namespace {

const Bytes kTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST(ReaderTest, IntegersAreLittleEndianAndAShortFieldNamesItselfAndItsStructure) {
  const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  Reader r(in, "SetInfoRequest");
  EXPECT_EQ(*r.u8("a"), 0x01);
  EXPECT_EQ(*r.u16("b"), 0x0302);
  EXPECT_EQ(*r.u32("c"), 0x07060504u);
  EXPECT_EQ(*r.u64("d"), 0x0F0E0D0C0B0A0908u);
  EXPECT_EQ(r.remaining(), 0u);

  Reader s(kTen, "SetInfoRequest", 6);
  auto fail = s.u64("file_id");
  ASSERT_FALSE(fail.ok());
  EXPECT_EQ(fail.error().kind, CodecError::Kind::Eof);
  EXPECT_EQ(fail.error().position, 6u);
  EXPECT_EQ(fail.error().contexts, std::vector<std::string>{"While parsing field 'file_id' in SetInfoRequest"});
  EXPECT_EQ(s.position(), 6u) << "a failed read leaves the position";
  EXPECT_EQ(ProtoError(fail.error()).display(),
            "codec error: unexpected end of input: 8 bytes needed, 4 remaining at byte 6; "
            "While parsing field 'file_id' in SetInfoRequest");
}

TEST(ReaderTest, ContextsGatherInnermostFirstAsAnErrorIsPassedOut) {
  Reader inner(kTen, "CreateContext", 9);
  CodecError e = inner.u16("name_length").error();
  e = std::move(e).within("contexts", "CreateRequest");
  EXPECT_EQ(e.text(),
            "unexpected end of input: 2 bytes needed, 1 remaining at byte 9; While parsing field 'name_length' "
            "in CreateContext; While parsing field 'contexts' in CreateRequest");
}

struct BoundedCase {
  size_t position;
  uint64_t declared;
  bool ok;
  size_t position_after;
  const char* message;
};

class BoundedReadTest : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedReadTest, ReadsWhatIsThereOrRefusesWithTheCounts) {
  const BoundedCase& c = GetParam();
  Reader r(kTen, "ReadRequest", c.position);
  auto got = read_bounded_vec_u8(r, c.declared);
  ASSERT_EQ(got.ok(), c.ok);
  EXPECT_EQ(r.position(), c.position_after);
  if (c.ok) {
    ASSERT_EQ(got->size(), c.declared);
    for (size_t i = 0; i < got->size(); ++i) EXPECT_EQ((*got)[i], kTen[c.position + i]);
  } else {
    EXPECT_EQ(got.error().kind, CodecError::Kind::Assertion);
    EXPECT_EQ(got.error().message, c.message);
    EXPECT_EQ(got.error().position, c.position);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedReadTest,
    ::testing::Values(BoundedCase{0, 0, true, 0, ""}, BoundedCase{3, 0, true, 3, ""},
                      BoundedCase{2, 8, true, 10, ""}, BoundedCase{0, 10, true, 10, ""},
                      BoundedCase{2, 9, false, 2, "declared length 9 exceeds 8 bytes remaining in buffer"},
                      BoundedCase{14, 1, false, 14, "declared length 1 exceeds 0 bytes remaining in buffer"},
                      BoundedCase{0, 0xFFFFFFFFFFFFFFFF, false, 0,
                                  "declared length 18446744073709551615 exceeds 10 bytes remaining in buffer"}));

TEST(BoundedReadTest, AHugeDeclaredLengthAllocatesNothingOfItsSize) {
  Reader r(kTen, "WriteRequest");
  AllocationWatch watch;
  auto got = r.bounded("buffer", 0xFFFFFFFF);
  const size_t largest = watch.largest();
  ASSERT_FALSE(got.ok());
  EXPECT_LT(largest, 4096u) << "the declared length sized an allocation";
  EXPECT_EQ(got.error().text(),
            "declared length 4294967295 exceeds 10 bytes remaining in buffer at byte 0; "
            "While parsing field 'buffer' in WriteRequest");
}

TEST(WriterTest, AppendsBehindWhatTheBufferHeldAndPatchesFromItsStart) {
  Bytes out = {0xAA};
  Writer w(out);
  w.u16(0x0102);
  w.u32(0);
  w.u64(0x0807060504030201);
  w.patch_u32(2, 0xDDCCBBAA);
  EXPECT_EQ(out, (Bytes{0xAA, 0x02, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4, 5, 6, 7, 8}));
  w.pad_to(8, 0);
  EXPECT_EQ(out.size(), 16u);
  w.pad_to(8, 0);
  EXPECT_EQ(out.size(), 16u) << "an aligned buffer takes no padding";
  w.abandon();
  EXPECT_EQ(out, Bytes{0xAA});
}

TEST(ProtoErrorTest, DisplayTexts) {
  struct Case {
    ProtoError error;
    const char* text;
  };
  const Case cases[] = {
      {ProtoError::malformed("short SMB2 header"), "malformed wire frame: short SMB2 header"},
      {ProtoError::UnsupportedDialect{0x0210}, "unsupported dialect: 0x0210"},
      {ProtoError::UnsupportedDialect{0xFFFF}, "unsupported dialect: 0xffff"},
      {ProtoError::auth("bad token"), "auth failure: bad token"},
      {ProtoError::crypto("message too short to sign"), "crypto failure: message too short to sign"},
      {ProtoError::Io{IoError::other("read: reset")}, "io error: read: reset"},
      {CodecError::assertion(4, "odd"), "codec error: odd at byte 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

}  // namespace
}  // namespace pelk::smb
