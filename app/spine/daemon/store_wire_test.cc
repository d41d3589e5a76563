// The store answers decoded from bodies built field by field, and the payloads that ask for them.
#include <gtest/gtest.h>

#include "app/spine/daemon/store_wire.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::app::StoreWire {
namespace {

using wire::put_text;
using wire::put_u32;
using wire::put_u64;
using wire::put_u8;

// Mirrors the field order of readAway; the two must change together.
Bytes awayBody(uint8_t place, uint8_t flags) {
  Bytes b;
  put_u8(b, place);
  put_u8(b, flags);
  // The decoder needs this byte but not its value, so 9 serves as well as another.
  put_u8(b, 9);  // skipped
  put_text(b, "Lacie");
  put_text(b, "skipped");
  put_text(b, "kept here");
  put_text(b, "skipped too");
  put_u64(b, 3);
  put_u64(b, 4096);
  return b;
}

// Without the tail the body ends after toPath, so the first read to fail is moved.
Bytes statusBody(uint8_t moveState, uint8_t pause, bool withTail = true) {
  Bytes b = awayBody(1, 0);
  put_u8(b, moveState);
  put_u8(b, pause);
  put_u64(b, 77);
  put_text(b, "Old disk");
  put_text(b, "/from");
  put_text(b, "/to");
  if (withTail) {
    put_u64(b, 10);
    put_u64(b, 20);
  }
  return b;
}

Bytes checkBody(uint8_t verdict, uint8_t fs) {
  Bytes b;
  put_u8(b, verdict);
  put_text(b, "why");
  put_text(b, "action");
  put_text(b, "note");
  put_u8(b, fs);
  // Four different values, so that two of these fields swapped in the decoder would show in the
  // comparison.
  for (uint64_t v : {1u, 2u, 3u, 4u}) put_u64(b, v);
  put_u32(b, 800);
  return b;
}

TEST(StoreWireAway, FlagsAndPlaces) {
  // 0x05 sets bits 0 and 2: noticeDue and previousAway are true, and usingThisDevice between them
  // stays false.
  auto away = Away::decode(awayBody(2, 0x05));
  ASSERT_TRUE(away);
  EXPECT_EQ(*away, (Away{Place::away, true, false, true, "Lacie", "kept here", 3, 4096}));
  EXPECT_EQ(Away::decode(awayBody(4, 0))->place, Place::readOnly);
  // 5 is one past readOnly, the last place.
  EXPECT_FALSE(Away::decode(awayBody(5, 0)));
  // Each skipped field must still be there.
  Bytes cut = awayBody(0, 0);
  // One byte less leaves 7 of the 8 bytes of waitingBytes, the last field.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(Away::decode(cut));
}

TEST(StoreWireStatus, Cases) {
  struct Case {
    Bytes body;
    std::optional<bool> moving;  // none: does not decode
  };
  Bytes extra = statusBody(0, 0);
  // A byte after the last field does not make the reply malformed.
  extra.push_back(0xEE);
  // The failing bodies each break one rule: state 3 is past the last state, pause 8 is past
  // unmovable, and pause 7 is in range but its body lacks the tail.
  const Case cases[] = {
      {statusBody(0, 0), false}, {statusBody(1, 3), true},    {statusBody(2, 2), true},
      {statusBody(3, 0), {}},    {statusBody(1, 8), {}},      {statusBody(1, 7, false), {}},
      {extra, false},
  };
  for (const Case& c : cases) {
    auto s = Status::decode(c.body);
    // Both sides must agree on whether the body decodes before the moving flag is compared.
    ASSERT_EQ(s.has_value(), c.moving.has_value()) << c.body.size();
    if (s) {
      EXPECT_EQ(s->moving, *c.moving);
    }
  }
  auto full = Status::decode(statusBody(2, 2));
  EXPECT_EQ(full->pause, Pause::sourceAway);
  EXPECT_EQ(full->figure, 77u);
  EXPECT_EQ(full->from, "Old disk");
  EXPECT_EQ(full->fromPath, "/from");
  EXPECT_EQ(full->toPath, "/to");
  EXPECT_EQ(full->moved, 10u);
  EXPECT_EQ(full->toMove, 20u);
  EXPECT_EQ(full->away.disk, "Lacie");
}

TEST(StoreWireCheck, Cases) {
  auto c = Check::decode(checkBody(2, 3));
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (Check{Verdict::needsPermission, "why", "action", "note", Filesystem::exfat, 1, 2, 3, 4, 800}));
  // Each body has one byte just past its range, filesystem 4 and then verdict 3, while the other
  // stays valid.
  EXPECT_FALSE(Check::decode(checkBody(0, 4)));
  EXPECT_FALSE(Check::decode(checkBody(3, 0)));
  Bytes shortMbps = checkBody(0, 1);
  // Three of the four bytes of mbps remain, so the final read fails and with it the whole reply.
  shortMbps.pop_back();
  EXPECT_FALSE(Check::decode(shortMbps));
}

TEST(StoreWireMoved, Cases) {
  const auto body = [](uint8_t b) {
    Bytes out{b};
    put_text(out, "why");
    put_text(out, "act");
    return out;
  };
  // Byte 0 is the started answer, and the texts are kept in both cases.
  EXPECT_EQ(Moved::decode(body(0)), (Moved{true, "why", "act"}));
  EXPECT_EQ(Moved::decode(body(1)), (Moved{false, "why", "act"}));
  EXPECT_FALSE(Moved::decode(body(2)));
}

TEST(StoreWireRequests, Payloads) {
  EXPECT_EQ(storeStatusRequest("d"), (Bytes{0, 1, 'd'}));
  EXPECT_EQ(storeCheckRequest("d", "/p"), (Bytes{0, 1, 'd', 0, 2, '/', 'p'}));
  // The flag is the last byte of the payload, after the two texts.
  EXPECT_EQ(moveRequest("d", "/p", false).back(), 0);
  EXPECT_EQ(moveRequest("d", "/p", true).back(), 2);
  EXPECT_EQ(storeAwayRequest("d", true), (Bytes{0, 1, 'd', 1}));
  EXPECT_EQ(storeAwayRequest("d", false), (Bytes{0, 1, 'd', 0}));
}

}  // namespace
}  // namespace pelk::app::StoreWire
