// The waiting list of operation 39 decoded from bodies built field by field, cut at each field,
// and the byte readers at the end of their bytes.
#include <gtest/gtest.h>

#include "app/spine/daemon/key_waiting_records.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app {
namespace {

using wire::put_text;
using wire::put_u32;

platform::Key32 keyOf(uint8_t fill) {
  platform::Key32 k{};
  k.fill(fill);
  return k;
}

// Two drives: one sealed to two devices, one that carries no stanza.
Bytes twoDrives() {
  Bytes b;
  put_u32(b, 2);
  put_text(b, "01kq0000000000000000000001");
  put_text(b, "sealed");
  put_u32(b, 2);
  put_text(b, "mac-0000000000000000");
  b.insert(b.end(), 32, 7);
  put_text(b, "mac-1111111111111111");
  b.insert(b.end(), 32, 9);
  put_text(b, "01kq0000000000000000000002");
  put_text(b, "bare");
  put_u32(b, 0);
  return b;
}

TEST(KeyWaitingRecords, DecodesEachDriveWithItsStanzasInTheDaemonsOrder) {
  const std::vector<DriveWaitingOnKey> expected = {
      {"01kq0000000000000000000001",
       "sealed",
       {{"mac-0000000000000000", keyOf(7)}, {"mac-1111111111111111", keyOf(9)}}},
      {"01kq0000000000000000000002", "bare", {}},
  };
  EXPECT_EQ(decodeDrivesWaitingOnKey(twoDrives()), expected);
  Bytes trailing = twoDrives();
  trailing.push_back(5);
  EXPECT_EQ(decodeDrivesWaitingOnKey(trailing), expected);
  EXPECT_EQ(decodeDrivesWaitingOnKey(Bytes{0, 0, 0, 0}), std::vector<DriveWaitingOnKey>{});
}

TEST(KeyWaitingRecords, AListCutAnywhereReadsAsNothing) {
  const Bytes whole = twoDrives();
  // Every cut short of the last field's end: the count, a text's length or bytes, a stanza's count
  // and a sender of fewer than 32 bytes.
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(decodeDrivesWaitingOnKey(cut)) << length << " of " << whole.size() << " bytes";
  }
  EXPECT_FALSE(decodeDrivesWaitingOnKey(Bytes{0, 0, 0, 1, 0, 1}));
}

TEST(KeyWaitingRecords, ReadersStopAtTheEndOfTheirBytes) {
  const Bytes few = {0, 3, 'a', 'b'};
  size_t at = 0;
  EXPECT_FALSE(readText(few, at));
  EXPECT_FALSE(readBytes(few, at, 5));
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(readBytes(few, at, 4), few);
  EXPECT_EQ(at, 4u);
  EXPECT_FALSE(readBytes(few, at, 1));
  EXPECT_FALSE(readU32(few, at));
  at = 0;
  EXPECT_EQ(readU32(few, at), 0x00036162u);
  const Bytes ill = {0, 2, 0xC3, 'x'};
  at = 0;
  EXPECT_EQ(readText(ill, at), "\xEF\xBF\xBDx");
}

}  // namespace
}  // namespace pelk::app
