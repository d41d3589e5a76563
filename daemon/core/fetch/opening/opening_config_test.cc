/*
 * Checks how settings are parsed, refused, printed and stored, using maps in place of the real
 * environment. A table drives OpeningConfig::from with one small environment per row and expects
 * either the exact error or a field value. Further tests compare the plain reading with the
 * daemon's, and the printed line with its expected text. The final test writes the process-wide
 * cell, which stays set for the rest of the process, so it has to run before anything else there
 * sets it.
 */
#include "daemon/core/fetch/opening/opening_config.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace pelk::opening {
namespace {

using Env = std::map<std::string, std::string>;

// The returned function keeps a reference to the map, so the map must live as long as the lookup
// is used; the tests pass named maps or table rows for that reason.
OpeningConfig::Lookup lookup_in(const Env& env) {
  return [&env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// This is the daemon's line, not that of a default OpeningConfig: the hedge shows 600 where the
// plain defaults would print "off".
constexpr const char* kDefaultLine =
    "opening-config: PELK_HEAD_SECONDS=2 PELK_FIRST_FRAME_BYTES=off PELK_HOLD_HEAD=0 "
    "PELK_READAHEAD_WAITS_FOR_OPENING=0 PELK_HEDGE_FIRST_FRAME=0 PELK_FETCH_WORKERS=32 PELK_HEDGE_OPENING_MS=600 "
    "PELK_WARM_AFTER_UPLOAD=0 PELK_WARM_HEADS=1 PELK_WARM_HEADS_FILES=50 PELK_WARM_HEADS_BYTES=reserve/2 "
    "PELK_WARM_HEADS_HEAD_BYTES=16777216";

TEST(OpeningConfigParse, AcceptedAndRefusedValues) {
  // These endings are compared in full, so a changed limit or wording in the parser has to be
  // changed here as well.
  const std::string secs = " is not a number of seconds above 0 and at most 120";
  const std::string frame = " is not a whole number of bytes from 1 to 67108864";
  const std::string workers = " is not a whole number from 1 to 256";
  const std::string ms = " is not a whole number of milliseconds from 1 to 10000";
  const std::string warm_bytes = " is not a whole number of bytes of at least 1048576";
  struct Case {
    Env env;
    std::string error;  // empty: accepted
    // Rows that expect an error leave this null. An accepted row must supply it, because the loop
    // calls it without a test and an empty std::function throws.
    std::function<bool(const OpeningConfig&)> check = nullptr;
  };
  // Limits are tested from both sides: 67108864 passes and 67108865 fails, 256 passes and 257
  // fails. The largest 64-bit number is accepted for the warm bytes, while one more overflows the
  // parser and is refused with the range message. Rows with two variables fix the order of errors:
  // reading order decides, not map order, and a bad range is told before a missing companion
  // setting. The last row's message names the variable without its value, since that value is not
  // valid text.
  const std::vector<Case> cases = {
      {{{"PELK_HEAD_SECONDS", "120"}}, "", [](auto& c) { return c.head_seconds == 120.0; }},
      {{{"PELK_HEAD_SECONDS", "0.25"}}, "", [](auto& c) { return c.head_seconds == 0.25; }},
      {{{"PELK_HEAD_SECONDS", "5e1"}}, "", [](auto& c) { return c.head_seconds == 50.0; }},
      {{{"PELK_HEAD_SECONDS", "120.0001"}}, "PELK_HEAD_SECONDS=\"120.0001\"" + secs},
      {{{"PELK_HEAD_SECONDS", "0"}}, "PELK_HEAD_SECONDS=\"0\"" + secs},
      {{{"PELK_HEAD_SECONDS", "-1"}}, "PELK_HEAD_SECONDS=\"-1\"" + secs},
      {{{"PELK_HEAD_SECONDS", "NaN"}}, "PELK_HEAD_SECONDS=\"NaN\"" + secs},
      {{{"PELK_HEAD_SECONDS", "inf"}}, "PELK_HEAD_SECONDS=\"inf\"" + secs},
      {{{"PELK_HEAD_SECONDS", "2s"}}, "PELK_HEAD_SECONDS=\"2s\"" + secs},
      {{{"PELK_HEAD_SECONDS", " 2"}}, "PELK_HEAD_SECONDS=\" 2\"" + secs},  // values are not trimmed
      {{{"PELK_FIRST_FRAME_BYTES", "67108864"}}, "", [](auto& c) { return c.first_frame_bytes == 67108864u; }},
      {{{"PELK_FIRST_FRAME_BYTES", "+5"}}, "", [](auto& c) { return c.first_frame_bytes == 5u; }},
      {{{"PELK_FIRST_FRAME_BYTES", "67108865"}}, "PELK_FIRST_FRAME_BYTES=\"67108865\"" + frame},
      {{{"PELK_FIRST_FRAME_BYTES", "+"}}, "PELK_FIRST_FRAME_BYTES=\"+\"" + frame},
      {{{"PELK_FIRST_FRAME_BYTES", "-5"}}, "PELK_FIRST_FRAME_BYTES=\"-5\"" + frame},
      {{{"PELK_FIRST_FRAME_BYTES", "++5"}}, "PELK_FIRST_FRAME_BYTES=\"++5\"" + frame},
      {{{"PELK_FETCH_WORKERS", "256"}}, "", [](auto& c) { return c.fetch_workers == 256u; }},
      {{{"PELK_FETCH_WORKERS", "257"}}, "PELK_FETCH_WORKERS=\"257\"" + workers},
      {{{"PELK_FETCH_WORKERS", "0"}}, "PELK_FETCH_WORKERS=\"0\"" + workers},
      {{{"PELK_HEDGE_OPENING_MS", ""}}, "PELK_HEDGE_OPENING_MS=\"\"" + ms},
      {{{"PELK_HEDGE_OPENING_MS", "10000"}}, "", [](auto& c) { return c.hedge_opening_ms == 10000u; }},
      {{{"PELK_WARM_HEADS_BYTES", "1048575"}}, "PELK_WARM_HEADS_BYTES=\"1048575\"" + warm_bytes},
      {{{"PELK_WARM_HEADS_BYTES", "18446744073709551615"}}, "",
       [](auto& c) { return c.warm_heads_bytes == UINT64_MAX; }},
      {{{"PELK_WARM_HEADS_BYTES", "18446744073709551616"}}, "PELK_WARM_HEADS_BYTES=\"18446744073709551616\"" + warm_bytes},
      {{{"PELK_WARM_HEADS_FILES", "1001"}}, "PELK_WARM_HEADS_FILES=\"1001\" is not a whole number of files from 1 to 1000"},
      {{{"PELK_WARM_HEADS_HEAD_BYTES", "1048575"}},
       "PELK_WARM_HEADS_HEAD_BYTES=\"1048575\" is not a whole number of bytes from 1048576 to 67108864"},
      {{{"PELK_WARM_HEADS", "0"}}, "", [](auto& c) { return !c.warm_heads; }},
      {{{"PELK_WARM_HEADS", "yes"}}, "PELK_WARM_HEADS=\"yes\" is not 0 or 1"},
      {{{"PELK_WARM_AFTER_UPLOAD", " 1"}}, "PELK_WARM_AFTER_UPLOAD=\" 1\" is not 0 or 1"},
      {{{"PELK_HOLD_HEAD", "true"}}, "PELK_HOLD_HEAD=\"true\" is not 0 or 1"},
      {{{"PELK_HOLD_HEAD", "a\"b\\c\n"}}, "PELK_HOLD_HEAD=\"a\\\"b\\\\c\\n\" is not 0 or 1"},
      {{{"PELK_HOLD_HEAD", "1"}},
       "PELK_HOLD_HEAD=1 needs PELK_FIRST_FRAME_BYTES: without it there is no first-frame set"},
      {{{"PELK_HOLD_HEAD", "1"}, {"PELK_HEDGE_FIRST_FRAME", "1"}},
       "PELK_HOLD_HEAD=1 needs PELK_FIRST_FRAME_BYTES: without it there is no first-frame set"},
      {{{"PELK_HEDGE_FIRST_FRAME", "1"}},
       "PELK_HEDGE_FIRST_FRAME=1 needs PELK_FIRST_FRAME_BYTES: without it there is no first-frame set"},
      {{{"PELK_HOLD_HEAD", "1"}, {"PELK_FIRST_FRAME_BYTES", "4096"}}, "",
       [](auto& c) { return c.hold_head && c.first_frame_bytes == 4096u; }},
      // Only the earlier of two bad settings is told; a later one is never reached.
      {{{"PELK_FETCH_WORKERS", "x"}, {"PELK_HEAD_SECONDS", "y"}}, "PELK_HEAD_SECONDS=\"y\"" + secs},
      {{{"PELK_WARM_HEADS_FILES", "0"}, {"PELK_HOLD_HEAD", "1"}},
       "PELK_WARM_HEADS_FILES=\"0\" is not a whole number of files from 1 to 1000"},
      {{{"PELK_FETCH_WORKERS", "\xff"}}, "PELK_FETCH_WORKERS: its value is not valid UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::string where;
    // The trace shows the row's variables in quoted form, so an empty value or a leading space can
    // be seen in a failure.
    for (const auto& [k, v] : c.env) where += k + "=" + opening::quoted(v) + " ";
    SCOPED_TRACE(where);
    auto got = OpeningConfig::from(lookup_in(c.env));
    if (c.error.empty()) {
      // The test stops here on a refusal, because the next line dereferences the result.
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_TRUE(c.check(*got));
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

TEST(OpeningConfigParse, DefaultsAndTheDaemonsHedge) {
  const Env none;
  auto plain = OpeningConfig::from(lookup_in(none));
  ASSERT_TRUE(plain.ok());
  // With nothing set, from() must leave every field at its default; the defaulted comparison
  // covers all of them, including fields added later.
  EXPECT_EQ(*plain, OpeningConfig{});
  EXPECT_EQ(plain->hedge_opening_ms, std::nullopt);  // off unless the daemon substitutes

  auto daemon = daemon_opening_config(lookup_in(none));
  ASSERT_TRUE(daemon.ok());
  EXPECT_EQ(daemon->hedge_opening_ms, 600u);
  EXPECT_EQ(daemon->line(), kDefaultLine);

  // A present value wins over the daemon's 600.
  const Env set{{"PELK_HEDGE_OPENING_MS", "250"}};
  EXPECT_EQ(daemon_opening_config(lookup_in(set))->hedge_opening_ms, 250u);

  // An empty variable counts as present, so it is parsed and refused instead of getting the 600 ms
  // default. The expected text also shows the daemon's prefix in front of the parser's message.
  const Env empty{{"PELK_HEDGE_OPENING_MS", ""}};
  auto refused = daemon_opening_config(lookup_in(empty));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "refusing to start: PELK_HEDGE_OPENING_MS=\"\" is not a whole number of milliseconds from 1 to 10000");
}

TEST(OpeningConfigLine, ValuesInTheirShortestForms) {
  // PELK_HEDGE_OPENING_MS is left out on purpose: from() substitutes nothing, so the line must say
  // "off". The plus sign in "+4096" is lost because the line prints the parsed number. Both flags
  // that depend on a first-frame size are on, which is accepted only because that size is given.
  const Env env{{"PELK_HEAD_SECONDS", "0.25"},        {"PELK_FIRST_FRAME_BYTES", "+4096"},
                {"PELK_HOLD_HEAD", "1"},              {"PELK_READAHEAD_WAITS_FOR_OPENING", "1"},
                {"PELK_HEDGE_FIRST_FRAME", "1"},      {"PELK_FETCH_WORKERS", "8"},
                {"PELK_WARM_AFTER_UPLOAD", "1"},      {"PELK_WARM_HEADS", "0"},
                {"PELK_WARM_HEADS_FILES", "7"},       {"PELK_WARM_HEADS_BYTES", "2097152"},
                {"PELK_WARM_HEADS_HEAD_BYTES", "1048576"}};
  auto c = OpeningConfig::from(lookup_in(env));
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c->line(),
            "opening-config: PELK_HEAD_SECONDS=0.25 PELK_FIRST_FRAME_BYTES=4096 PELK_HOLD_HEAD=1 "
            "PELK_READAHEAD_WAITS_FOR_OPENING=1 PELK_HEDGE_FIRST_FRAME=1 PELK_FETCH_WORKERS=8 "
            "PELK_HEDGE_OPENING_MS=off PELK_WARM_AFTER_UPLOAD=1 PELK_WARM_HEADS=0 PELK_WARM_HEADS_FILES=7 "
            "PELK_WARM_HEADS_BYTES=2097152 PELK_WARM_HEADS_HEAD_BYTES=1048576");

  // Each text goes through parsing and printing: "1e-5" comes back as 0.00001 because the line
  // never uses an exponent.
  for (auto [text, shown] : std::vector<std::pair<const char*, const char*>>{
           {"120", "120"}, {"0.5", "0.5"}, {"1e-5", "0.00001"}, {"0.1", "0.1"}}) {
    const Env one{{"PELK_HEAD_SECONDS", text}};
    auto v = OpeningConfig::from(lookup_in(one));
    ASSERT_TRUE(v.ok());
    // The trailing space ends the match at the value, so "0.1" would not be found in a longer
    // number such as 0.10000000000000001.
    EXPECT_NE(v->line().find(std::string("PELK_HEAD_SECONDS=") + shown + " "), std::string::npos) << text;
  }
}

TEST(OpeningConfigCell, SetOnceThenFixed) {
  // Before the first set, reading falls back to a default-constructed config, with the hedge off.
  EXPECT_EQ(process_config(), OpeningConfig{});
  OpeningConfig first;
  first.fetch_workers = 4;
  EXPECT_TRUE(set_process_config(first));
  OpeningConfig second;
  second.fetch_workers = 9;
  // The second call must report false and also leave the cell alone, so the workers read back as
  // 4, not 9.
  EXPECT_FALSE(set_process_config(second));
  EXPECT_EQ(process_config().fetch_workers, 4u);
}

}  // namespace
}  // namespace pelk::opening
