/*
 * Reads the live parts of a pack, proves each one against its block hash and joins them into the
 * bytes of a new pack. Neighbouring ranges are first merged into runs, so that one store request
 * serves several blocks. The runs are fetched in parallel groups and kept by index, then walked
 * once in step with the live ranges. Nothing is written to the store here, and a failure returns
 * no partial pack.
 */
#include "daemon/core/durability/compact/build.h"

#include <limits>
#include <optional>

#include "daemon/core/durability/compact/relocation.h"
#include "platform/crypto.h"
#include "platform/threads.h"

namespace pelk::compact {
namespace {

using ReadResult = Result<snapshot::Bytes, snapshot::StoreError>;

// The length is checked before it is narrowed to 32 bits for get_range. An answer of another size
// becomes a content error, since build slices these bytes by offset; a store error passes through
// as it is.
ReadResult read_run(snapshot::Store& store, const std::string& key, const std::string& pack, const Run& run) {
  const uint64_t length = run.end - run.start;
  if (length > std::numeric_limits<uint32_t>::max()) {
    return Err(snapshot::StoreError::content(pack + ": a run of " + std::to_string(length) + " bytes at " +
                                             std::to_string(run.start)));
  }
  auto got = store.get_range(key, run.start, static_cast<uint32_t>(length));
  if (got && got->size() != length) {
    return Err(snapshot::StoreError::content(key + " answered " + std::to_string(got->size()) + " bytes for " +
                                             std::to_string(length) + " at " + std::to_string(run.start)));
  }
  return got;
}

}  // namespace

std::string pack_name(const std::string& device, std::span<const uint8_t> bytes) {
  auto digest = platform::sha256(bytes);
  return "c/" + device + "/p/" + platform::to_hex(digest);
}

CompactResult<Built> build(snapshot::Store& store, const cipher::Cipher& cipher, const std::string& prefix,
                           const std::string& device, const std::string& pack, const std::vector<LiveRange>& live) {
  if (live.empty()) return Err(CompactError{CompactError::NothingLive{pack}});
  std::vector<Range> ranges;
  ranges.reserve(live.size());
  for (const LiveRange& r : live) ranges.emplace_back(r.offset, r.sealed_len);
  const std::vector<Run> runs = runs_of(ranges);
  const std::string key = prefix + pack;

  // Each thread fills the slot of its own run, so the slots need no lock. Twenty runs are read as
  // groups of 8, 8 and 4.
  std::vector<std::optional<ReadResult>> read(runs.size());
  for (size_t first = 0; first < runs.size(); first += kReadGroup) {
    const size_t last = std::min(runs.size(), first + kReadGroup);
    platform::run_on_threads(last - first, [&](size_t at) {
      const size_t i = first + at;
      read[i].emplace(read_run(store, key, pack, runs[i]));
    });
  }
  for (auto& r : read) {
    if (!r->ok()) return Err(CompactError{CompactError::Storage{std::move(*r).error()}});
  }

  Built out;
  // Moves forward only, so live must be in ascending offset order.
  size_t run = 0;
  for (const LiveRange& r : live) {
    while (run + 1 < runs.size() && r.offset >= runs[run].end) run++;
    const snapshot::Bytes& bytes = read[run]->value();
    std::span<const uint8_t> sealed(bytes.data() + (r.offset - runs[run].start), r.sealed_len);
    // Opening serves as a check; the sealed bytes are copied unchanged.
    if (!cipher.open(r.hash, sealed)) return Err(CompactError{CompactError::Unopenable{pack, r.offset}});
    out.bytes.insert(out.bytes.end(), sealed.begin(), sealed.end());
  }
  out.name = pack_name(device, out.bytes);
  out.ranges = std::move(ranges);
  return out;
}

}  // namespace pelk::compact
