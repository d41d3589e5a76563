// Operation 66's reply written with the daemon's own held-file writer, read back by the app's
// decoder; every cut, every byte out of range and a byte too many read as no answer.
#include <gtest/gtest.h>

#include "app/spine/daemon/presence_records.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"

namespace pelk::app {
namespace {

wire::HeldFile held(uint8_t stale, uint8_t mine, const std::string& person = "Ada Lovelace") {
  return {"Work", 5, stale, mine, 1'700'000'000'123, person, "Studio", "/song.logicx"};
}

Bytes presenceReply(uint8_t known, const std::string& reason, const std::vector<wire::HeldFile>& rows,
                    std::optional<uint32_t> count = {}) {
  Bytes out;
  wire::put_u8(out, known);
  wire::put_text(out, reason);
  wire::put_u32(out, count.value_or(static_cast<uint32_t>(rows.size())));
  for (const auto& r : rows) wire::put_held_file(out, r);
  return out;
}

TEST(PresenceAnswerDecode, ReadsTheDaemonsHeldFiles) {
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(1, "", {})), PresenceAnswer{});
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(0, "", {})),
            (PresenceAnswer{{}, std::string("Presence can't be checked right now.")}));
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(0, "Work: the control plane has not answered yet", {}))->unavailable,
            std::string("Work: the control plane has not answered yet"));
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(1, "dropped", {}))->unavailable, std::nullopt);

  auto rows = PresenceAnswer::decode(presenceReply(1, "", {held(0, 0), held(1, 1)}));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->rows.size(), 2u);
  EXPECT_EQ(rows->rows[0], (OpenElsewhere{"Work", 5, OpenElsewhere::State::live, false, 1'700'000'000.123,
                                          "Ada Lovelace", "Studio", "/song.logicx"}));
  EXPECT_EQ(rows->rows[1].state, OpenElsewhere::State::stale);
  EXPECT_TRUE(rows->rows[1].mine);
  // Rows ride along with an unavailable answer too.
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(0, "late", {held(0, 0)}))->rows.size(), 1u);
  EXPECT_EQ(PresenceAnswer::decode(presenceReply(1, "", {held(0, 0, "A\xFF")}))->rows[0].person, "A\uFFFD");
}

TEST(PresenceAnswerDecode, AnythingOutOfShapeReadsAsNone) {
  Bytes trailing = presenceReply(1, "", {held(0, 0)});
  trailing.push_back(0);
  const Bytes whole = presenceReply(1, "", {held(0, 0)});
  for (const Bytes& bad : {Bytes{}, presenceReply(2, "", {}), presenceReply(1, "", {held(2, 0)}),
                           presenceReply(1, "", {held(0, 2)}), presenceReply(1, "", {held(0, 0), held(0, 0)}, 3),
                           trailing}) {
    EXPECT_FALSE(PresenceAnswer::decode(bad)) << bad.size();
  }
  // Every cut of a whole reply, at every byte.
  for (size_t n = 0; n < whole.size(); ++n) {
    EXPECT_FALSE(PresenceAnswer::decode(BodyView(whole.data(), n))) << n;
  }
}

}  // namespace
}  // namespace pelk::app
