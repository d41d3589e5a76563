#include "daemon/core/publication/adopt/fetch_some.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "daemon/core/publication/adopt/verify.h"
#include "platform/threads.h"

namespace pelk::adopt {
namespace {

struct Shared {
  const Identity& identity;
  std::span<const Change> changes;
  const Fetcher& fetcher;
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> bytes{0};
  std::mutex lock;  // guards got, and only for inserting
  std::map<std::string, Got> got;
};

void work(Shared& s) {
  while (s.bytes.load() < kFetchBudget) {
    size_t at = s.next.fetch_add(1);
    if (at >= s.changes.size()) return;
    const Change& change = s.changes[at];
    if (!change.manifest_key) continue;
    const std::string& key = *change.manifest_key;
    Got got;
    auto fetched = s.fetcher(key);
    if (!fetched) {
      FetchFailure failure = std::move(fetched).error();
      got = failure.gone ? Got::refused(std::move(failure.text)) : Got::failed(std::move(failure.text));
    } else {
      s.bytes.fetch_add(fetched->size());
      auto row = verify(s.identity, change, *fetched);
      got = row ? Got::verified(std::move(row).value()) : Got::refused(std::move(row).error());
    }
    std::lock_guard<std::mutex> hold(s.lock);
    // A key two changes name opens as one of them at most: its row is kept over the other's
    // refusal, which the batch gives that change again when it meets the row (not_its_row).
    auto [held, fresh] = s.got.try_emplace(key, got);
    if (!fresh && !(held->second.kind == Got::Kind::Row && got.kind != Got::Kind::Row)) held->second = std::move(got);
  }
}

}  // namespace

Fetched fetch_some(const Identity& identity, std::span<const Change> changes, const Fetcher& fetcher) {
  Shared shared{identity, changes, fetcher};
  const size_t wanted = std::min(changes.size(), kFetchWorkers);
  // When the system gives fewer threads, this one works too, so the batch still moves.
  platform::run_on_threads(wanted, [&shared](size_t) { work(shared); });
  return Fetched{std::move(shared.got), std::min(shared.next.load(), changes.size())};
}

}  // namespace pelk::adopt
