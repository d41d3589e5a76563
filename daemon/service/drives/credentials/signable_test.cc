/*
 * Checks the mapping from refusal text to cause, and that signable records a final refusal once
 * per change of cause.
 */
#include "daemon/service/drives/credentials/signable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace pelk::service {
namespace {

TEST(Signable, RefusalTextsGiveTheirCause) {
  // "HTTP 40" ends before a third digit. In the last case 0xC3 starts a character, so the boundary
  // check passes and the 401 gives None for want of a known reason.
  const std::pair<std::string, RefusalCause> cases[] = {
      {"no status here", RefusalCause::None},
      {"POST x: HTTP 403: {\"reason\":\"expired\"}", RefusalCause::None},
      {"POST x: HTTP 40", RefusalCause::None},
      {"POST x: HTTP 401: {\"reason\":\"expired\"}", RefusalCause::Expired},
      {"POST x: HTTP 401: {\"reason\":\"revoked\"}", RefusalCause::Revoked},
      {"POST x: HTTP 404: {\"reason\":\"whatever\"}", RefusalCause::NotFound},
      {"POST x: HTTP 401\xC3\xA9", RefusalCause::None},
  };
  for (const auto& [text, cause] : cases) EXPECT_EQ(refusal_cause(text), cause) << text;
}

TEST(Signable, RecordsARefusalOnceAndANewCauseAgain) {
  auto reach = reach::Reach::configured();
  auto live = lease::LiveR2::dead_refused("POST x: HTTP 401: {\"reason\":\"expired\"}");
  (void)signable(*live, *reach);
  EXPECT_EQ(reach->state().code, uint8_t{1});
  const uint64_t failures = reach->state().failures;
  (void)signable(*live, *reach);
  // The same text gives code 1 again, which is already recorded, so the failure count must stand
  // still.
  EXPECT_EQ(reach->state().failures, failures);
  live->refuse("POST x: HTTP 404: {}");
  (void)signable(*live, *reach);
  // 404 gives 3, which differs from the recorded 1, so this refusal is reported.
  EXPECT_EQ(reach->state().code, uint8_t{3});

  // A client in hand is answered without touching the record.
  live->swap(s3::R2("127.0.0.1:9", "b", "AK", "SK"));
  EXPECT_TRUE(std::holds_alternative<lease::Client>(signable(*live, *reach)));
  // The swap leaves the earlier denial on record; signable does not clear it.
  EXPECT_EQ(reach->state().code, uint8_t{3});
  // Not final: the text comes back and nothing is recorded.
  auto waiting = lease::LiveR2::waiting("still waiting");
  auto fresh = reach::Reach::configured();
  EXPECT_EQ(std::get<std::string>(signable(*waiting, *fresh)), "still waiting");
  EXPECT_NE(fresh->state().state, reach::ReachState::Denied);
}

}  // namespace
}  // namespace pelk::service
