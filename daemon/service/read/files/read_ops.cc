/*
 * Decodes the request bodies of the read operations and passes the values to hydrate or openable,
 * which make the decisions about the file itself.
 */
#include "daemon/service/read/files/read_ops.h"

#include <limits>

#include "daemon/service/read/files/open_check.h"
#include "daemon/service/read/files/read_file.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::service {
namespace {

constexpr size_t kUnpinnedRange = 24;
constexpr size_t kPinnedRange = 32;

wire::OpError short_body() { return wire::Sentence{"short body"}; }

Result<uint64_t, wire::OpError> item_id(const wire::Request& request) {
  wire::Body body(request.body);
  auto id = body.u64();
  if (!id.ok()) return Err(wire::OpError(wire::Sentence{id.error().text}));
  return *id;
}

}  // namespace

wire::OpResult read_whole(Daemon& drive, const wire::Request& request) {
  PELK_ASSIGN(uint64_t id, item_id(request));
  // The largest length stands for the whole file, since hydrate clips it to the size; the frame
  // cap still applies.
  return hydrate(drive, id, 0, std::numeric_limits<uint64_t>::max(), false, 0);
}

wire::OpResult read_range(Daemon& drive, const wire::Request& request) {
  const size_t n = request.body.size();
  if (n < kUnpinnedRange || (n > kUnpinnedRange && n < kPinnedRange)) return Err(short_body());
  wire::Body body(request.body);
  // The length check above guarantees these 24 bytes, so the results are dereferenced untested.
  const uint64_t id = *body.u64();
  const uint64_t offset = *body.u64();
  const uint64_t length = *body.u64();
  bool pinned = false;
  uint64_t version = 0;
  if (n >= kPinnedRange) {
    version = *body.u64();
    // The version is decoded either way; the bench control only stops it from being enforced.
    pinned = !bench_controls().no_read_pin;
  }
  return hydrate(drive, id, offset, length, pinned, version);
}

wire::OpResult may_open(Daemon& drive, const wire::Request& request) {
  PELK_ASSIGN(uint64_t id, item_id(request));
  PELK_TRY(openable(drive, id));
  return std::vector<uint8_t>{};
}

}  // namespace pelk::service
