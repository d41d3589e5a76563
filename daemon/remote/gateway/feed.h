// The drive's change feed at the gateway: the heads (every file's latest version) page by page,
// the changes after a cursor, and the report of a finished heads walk. DriveFeed is the
// change-feed source a convergence pass reads.
//
// Thread-safety: the calls block their thread and share the Gateway's guarantees; a DriveFeed is a
// borrowed view used by one pass on one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/publication/adopt/source.h"
#include "daemon/remote/gateway/gateway.h"

namespace pelk::gateway {

inline constexpr uint64_t kFeedPage = 1000;

// Cursor and after texts go into the query percent-encoded (everything but A-Z a-z 0-9 - . _ ~),
// so a text from the gateway can never add or change a query parameter.
std::string percent_encode(std::string_view text);

Result<adopt::Heads, R2Error> heads(const Gateway& gw, std::string_view drive,
                                    const std::optional<std::string>& after, uint64_t limit);
// Nothing when the gateway answers 410: the feed no longer holds the cursor.
Result<std::optional<adopt::Page>, R2Error> changes(const Gateway& gw, std::string_view drive,
                                                    const std::optional<std::string>& cursor,
                                                    uint64_t limit);
// Nothing when the walk was recorded; the gateway's incarnation when it fenced the report.
Result<std::optional<uint64_t>, R2Error> report_walk(const Gateway& gw, std::string_view drive,
                                                     uint64_t incarnation);

// Reply readers (path without its leading "/").
Result<adopt::Heads, R2Error> heads_reply(uint16_t status, std::string_view path, const std::string& body);
Result<std::optional<adopt::Page>, R2Error> changes_reply(uint16_t status, std::string_view path,
                                                          const std::string& body);
Result<std::optional<uint64_t>, R2Error> walk_reply(uint16_t status, std::string_view path,
                                                    const std::string& body);
Result<adopt::Change, R2Error> feed_record(std::string_view object, bool device_required);

class DriveFeed : public adopt::Source {
 public:
  DriveFeed(const Gateway& gateway, std::string_view drive) : gateway_(gateway), drive_(drive) {}
  Result<std::optional<adopt::Page>, adopt::SourceError> changes(
      const std::optional<std::string>& cursor) override;
  Result<adopt::Heads, adopt::SourceError> heads(const std::optional<std::string>& after) override;

 private:
  const Gateway& gateway_;
  std::string drive_;
};

// A gateway error as the feed source reports it: its fault and its display text.
adopt::SourceError source_error(const R2Error& e);

}  // namespace pelk::gateway
