// Fetching and verifying the manifests of one batch of changes on up to 16 worker threads, started
// and joined inside the call. About 64 MiB of sealed manifests are held at once: the budget is
// checked between manifests, so one may take the total past it and the workers in flight finish
// what they took. The batch takes on a prefix of its changes; the rest wait for the next batch.
// A non-empty batch always takes on at least its first change.
//
// Thread-safety: the fetcher is called from several threads at once and must allow that; the drive's
// index is never touched here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/publication/adopt/got.h"
#include "daemon/core/publication/adopt/scope.h"
#include "daemon/core/publication/adopt/source.h"
#include "platform/result.h"

namespace pelk::adopt {

// At most this many sealed bytes are fetched before the workers stop taking changes on.
inline constexpr uint64_t kFetchBudget = 64ull << 20;
inline constexpr size_t kFetchWorkers = 16;

// Why an object could not be had. A store that answers that no object is under the key says
// something a later ask can still contradict (`absent`); the network or a failing server says
// nothing about the object at all. `gone` marks an absence that has lasted as long as one is
// waited out (AbsentObjects): the change naming the key is then refused, with `text` as the
// reason, rather than waited on for ever.
struct FetchFailure {
  std::string text;
  bool absent = false;
  bool gone = false;

  explicit FetchFailure(std::string sentence, bool absent_object = false)
      : text(std::move(sentence)), absent(absent_object) {}
};

// An object key in; the object's bytes, or why they could not be had.
using Fetcher = std::function<Result<std::vector<uint8_t>, FetchFailure>(const std::string& key)>;

struct Fetched {
  std::map<std::string, Got> got;  // by manifest key; a change without one has no entry
  size_t taken = 0;                // the changes below this were tried, none at or above it
};

// The changes are live changes that need their manifest, in the order the batch applies them.
Fetched fetch_some(const Identity& identity, std::span<const Change> changes, const Fetcher& fetcher);

}  // namespace pelk::adopt
