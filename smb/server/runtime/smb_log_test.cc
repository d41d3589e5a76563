// The log line's form, its filter, and its fields from the contexts it is logged in.
#include <gtest/gtest.h>

#include "smb/server/runtime/smb_log.h"
#include "smb/server/testing/log_capture.h"
#include "testing/log_capture.h"

namespace pelk::smb {
namespace {

// `conn` is derived from `server`, so its line shows the event's error field, then listen, then
// peer. The second line, logged with `server` after `conn` was made, has no peer: deriving a
// context leaves its parent as it was.
TEST(SmbLog, ALineCarriesItsFieldsThenThoseOfItsContextsOutermostFirst) {
  LogContext server = LogContext().with({field("listen", "127.0.0.1:4450")});
  LogContext conn = server.with({field("peer", "127.0.0.1:50112")});
  smb::testing::LogCapture capture(LogLevel::Info);
  log_error(conn, "connection loop exited with error", {field("error", "connection reset by peer")});
  log_info(server, "server starting");
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "pelkos-smb: ERROR connection loop exited with error "
                                 "error=\"connection reset by peer\" listen=127.0.0.1:4450 peer=127.0.0.1:50112",
                                 "pelkos-smb: INFO server starting listen=127.0.0.1:4450",
                             }));
}

TEST(SmbLog, ValuesThatWouldBreakTheLineAreQuoted) {
  struct Case {
    std::string value;
    std::string shown;
  };
  // Unquoted, the empty value would leave a bare "f=" and "k=v" would read as "f=k=v". The line
  // feed must come out as a backslash and an n, or one event would span two lines.
  const std::vector<Case> cases = {
      {"plain", "plain"},  {"", "\"\""},          {"a b", "\"a b\""},
      {"k=v", "\"k=v\""},  {"say \"hi\"", "\"say \\\"hi\\\"\""}, {"two\nlines", "\"two\\nlines\""},
  };
  for (const auto& c : cases) {
    LogField f{"f", c.value};
    // Calls the formatter directly, so the level filter plays no part and a Debug line is produced
    // whatever level is set.
    EXPECT_EQ(format_log_line(LogLevel::Debug, {}, "m", std::span(&f, 1)), "pelkos-smb: DEBUG m f=" + c.shown)
        << c.value;
  }
}

TEST(SmbLog, TheFilterDropsLinesBelowItsLevel) {
  smb::testing::LogCapture capture(LogLevel::Warn);
  log_debug({}, "wrote frame", {field("len", 68)});
  log_info({}, "connection accepted");
  log_warn({}, "could not arm TCP keepalive; a peer that vanishes will linger on this connection");
  // Lowers the filter while the capture is running. The same debug call that was dropped above now
  // gets through, so the filter is read at each event.
  set_log_level(LogLevel::Debug);
  log_debug({}, "wrote frame", {field("len", 68)});
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "pelkos-smb: WARN could not arm TCP keepalive; a peer that vanishes will "
                                 "linger on this connection",
                                 "pelkos-smb: DEBUG wrote frame len=68",
                             }));
}

TEST(SmbLog, LinesGoToStandardErrorWhole) {
  pelk::testing::StderrCapture err;
  // The level belongs to the process-wide logger and outlasts a test, so it is set here instead of
  // relying on what ran before.
  set_log_level(LogLevel::Info);
  log_info(LogContext().with({field("peer", "127.0.0.1:1")}), "connection closed");
  EXPECT_EQ(err.lines(), (std::vector<std::string>{"pelkos-smb: INFO connection closed peer=127.0.0.1:1"}));
}

TEST(SmbLog, LevelNamesParseInAnyCase) {
  EXPECT_EQ(parse_log_level("DEBUG"), LogLevel::Debug);
  EXPECT_EQ(parse_log_level("Warning"), LogLevel::Warn);
  EXPECT_EQ(parse_log_level("off"), LogLevel::Off);
  // An unknown name gives nullopt, not a default level, leaving the fallback to the caller.
  EXPECT_EQ(parse_log_level("verbose"), std::nullopt);
}

}  // namespace
}  // namespace pelk::smb
