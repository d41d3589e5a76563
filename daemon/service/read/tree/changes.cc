// The change journal since an anchor (op 40): epoch 0 asks for the current anchor; otherwise the
// journal is polled every 250 ms, with no lock held between polls, until something changed or the
// client's wait (at most 25 s) ran out.
#include <algorithm>
#include <thread>
#include <variant>

#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/item_flags.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

constexpr uint64_t kMostChanges = 1000;
constexpr uint32_t kLongestWaitMs = 25000;
constexpr std::chrono::milliseconds kPollStep{250};

// Has the same layout as a page of changes, with no further page and zero items, so a client
// parses one shape: 1 + 8 + 8 + 1 + 4 = 22 bytes.
wire::Bytes anchor_reply(bool reset, uint64_t epoch, uint64_t seq) {
  wire::Bytes out;
  wire::put_u8(out, reset ? 1 : 0);
  wire::put_u64(out, epoch);
  wire::put_u64(out, seq);
  wire::put_u8(out, 0);
  wire::put_u32(out, 0);
  return out;
}

}  // namespace

// The steady clock never jumps when the system time is set, so a deadline taken from it holds.
// changes() tells time and sleeps only through these two functions, so a caller can pass others.
PollClock PollClock::real() {
  return PollClock{[] { return std::chrono::steady_clock::now(); },
                   [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

wire::OpResult changes(service::Daemon& drive, const wire::Request& request, const PollClock& clock) {
  // Both numbers must be present before the value() calls below, which do not look for an error.
  if (request.body.size() < 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t epoch = in.u64().value();
  uint64_t seq = in.u64().value();
  // The wait is optional: a body of 16 to 19 bytes means no wait, and 60000 is cut to 25000.
  uint32_t wait_ms = request.body.size() >= 20 ? std::min(in.u32().value(), kLongestWaitMs) : 0;

  if (epoch == 0) {
    Asked ix = walks_of(drive);
    auto anchor = ix->journal_anchor();
    if (!anchor.ok()) return failed(anchor.error());
    return anchor_reply(false, anchor->first, anchor->second);
  }
  const auto deadline = clock.now() + std::chrono::milliseconds(wait_ms);
  // Kept outside the loop because the last answer polled is the one sent, whether or not something
  // changed.
  journal::Changes answer;
  while (true) {
    {
      // The inner braces release the connection before the pause. Without them a waiting client
      // would hold the lock for its whole wait.
      Asked ix = walks_of(drive);
      auto asked = ix->changes_since(epoch, seq, kMostChanges);
      if (!asked.ok()) return failed(asked.error());
      answer = std::move(asked).value();
    }
    // An expired anchor gives no page, so unchanged is false and the loop ends at once instead of
    // waiting out the deadline.
    const journal::Page* page = std::get_if<journal::Page>(&answer);
    bool unchanged = page && page->epoch == epoch && page->seq == seq;
    // The deadline is checked after asking, so even a wait of 0 polls once. The pause is not
    // shortened to fit: if polling took no time, a wait of 600 ms would poll at 0, 250, 500 and
    // 750 ms.
    if (!unchanged || clock.now() >= deadline) break;
    clock.pause(kPollStep);
  }
  if (const journal::Expired* expired = std::get_if<journal::Expired>(&answer)) {
    return anchor_reply(true, expired->epoch, expired->seq);
  }
  const journal::Page& page = std::get<journal::Page>(answer);
  wire::Bytes out;
  wire::put_u8(out, 0);
  wire::put_u64(out, page.epoch);
  wire::put_u64(out, page.seq);
  wire::put_u8(out, page.more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(page.items.size()));
  for (const auto& [id, entry] : page.items) {
    wire::put_u64(out, static_cast<uint64_t>(id));
    wire::put_u8(out, entry ? 1 : 0);
    // An id without an entry ends after its 0 byte; the parent and the item record follow only a
    // 1.
    if (!entry) continue;
    wire::put_u64(out, static_cast<uint64_t>(entry->first.parent));
    wire::put_item(out, item_of(entry->first, entry->second));
  }
  return capped(std::move(out));
}

}  // namespace pelk::tree
