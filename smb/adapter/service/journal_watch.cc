/*
 * Long-polls one drive's change journal and turns each movement into a completion of the server's
 * pending notify requests. decode takes the position and record count out of a reply, and
 * watch_journal carries that position into its next request. Failed requests and short replies
 * share one path that logs, waits and asks again.
 */
#include "smb/adapter/service/journal_watch.h"

#include <optional>

#include <fmt/format.h>

#include "daemon/service/serve/wire/body.h"
#include "platform/log.h"
#include "smb/adapter/link/errors.h"
#include "smb/server/handlers/held_notifies.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {
namespace {

struct JournalAnswer {
  bool reset = false;
  uint64_t epoch = 0;
  uint64_t sequence = 0;
  uint32_t count = 0;
};

// The fields the watch uses; the records after them are not read.
std::optional<JournalAnswer> decode(const Bytes& reply) {
  // The length check must come first, since the reads below call value() without testing it.
  // Together they use 1 + 8 + 8 + 1 + 4 = 22 bytes, the whole header.
  if (reply.size() < kJournalReplyHeader) return std::nullopt;
  wire::Body b(reply);
  JournalAnswer a;
  a.reset = b.u8().value() == 1;
  a.epoch = b.u64().value();
  a.sequence = b.u64().value();
  (void)b.u8().value();  // more: the next request follows at once either way
  a.count = b.u32().value();
  return a;
}

}  // namespace

asio::awaitable<void> watch_journal(std::string share_name, std::shared_ptr<Daemon> link,
                                    std::shared_ptr<SmbServer> server) {
  uint64_t epoch = 0;  // 0: no position held yet
  uint64_t sequence = 0;
  bool failure_told = false;
  for (;;) {
    // Without a position the request asks for no hold, so the starting point is not delayed by the
    // long poll.
    auto reply = co_await link->changes(epoch, sequence, epoch == 0 ? 0 : kJournalHoldMs);
    std::optional<JournalAnswer> answer;
    std::optional<SmbError> failure;
    if (!reply) {
      failure = std::move(reply).error();
    } else if (answer = decode(*reply); !answer) {
      failure = invalid_reply();
    }
    if (failure) {
      if (!failure_told) {
        log_line(fmt::format("pelkos-smb: {}: cannot read the drive's change journal ({}); open Finder windows will not "
                             "show changes made elsewhere until it answers",
                             share_name, failure->debug()));
        failure_told = true;
      }
      TimerClock& clock = link->clock();
      co_await wait_until(clock, clock.now() + std::chrono::nanoseconds(kJournalRetryAfter).count());
      continue;
    }
    // Worked out before epoch is overwritten, because the old 0 is what marks a first answer. A
    // reset counts as movement even with no records: held epoch 7, reset true and count 0 still
    // completes the requests.
    const bool moved = epoch != 0 && (answer->reset || answer->count != 0);
    epoch = answer->epoch;
    sequence = answer->sequence;
    if (failure_told) {
      log_line(fmt::format("pelkos-smb: {}: the change journal answers again; Finder windows refresh on remote changes",
                           share_name));
      failure_told = false;
    }
    if (moved) co_await notify_enum_dir(*server->state());
  }
}

}  // namespace pelk::smb::adapter
