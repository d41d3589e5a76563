/*
 * Turns two daemon replies into rows, reading the fields in wire order, and works out a row's
 * identity and the bytes it has left. Both decoders are all or nothing: a count that can't be
 * read, a cut record or an unexpected tail drops the whole reply, so a caller never sees part of a
 * list.
 */
#include "app/models/transfer.h"

#include <algorithm>
#include <array>

namespace pelk::app::models {
namespace {

// A count read from a reply says how many records follow; each takes at least `least` bytes, so a
// count no reply could hold never reserves memory.
size_t reservable(uint32_t count, size_t remaining, size_t least) { return std::min<size_t>(count, remaining / least); }

}  // namespace

std::string Transfer::identity() const { return drive + "/" + std::to_string(fileID); }

uint64_t Transfer::bytesLeft() const {
  // The min keeps the unsigned subtraction from wrapping: size 100 with 120 prepared leaves 0, not
  // a huge number.
  if (landing) return size - std::min(size, landing->prepared);
  if (owed != 0) return std::min(size, owed);
  return size - std::min(size, local);
}

std::string UploadFromElsewhere::identity() const { return drive + "/" + std::to_string(fileID); }

std::optional<std::vector<Transfer>> decodeTransfers(BodyView reply) {
  WireReader in(reply);
  auto count = in.u32();
  if (!count) return std::nullopt;
  std::vector<Transfer> rows;
  // The least row is 37 bytes: 2 for each of two texts, four u64 and the flags. With 37 bytes
  // remaining, a count of a million reserves one row.
  rows.reserve(reservable(*count, in.remaining(), 2 + 32 + 1 + 2));
  for (uint32_t i = 0; i < *count; ++i) {
    Transfer row;
    auto drive = in.text();
    // Declarators in one statement are initialised left to right, so their order here is the wire
    // order.
    auto id = in.u64(), size = in.u64(), local = in.u64(), owed = in.u64();
    auto flags = in.u8();
    auto path = in.text();
    if (!drive || !id || !size || !local || !owed || !flags || !path) return std::nullopt;
    row.drive = std::move(*drive);
    row.fileID = *id;
    row.size = *size;
    row.local = *local;
    row.owed = *owed;
    row.flags = *flags;
    row.path = std::move(*path);
    rows.push_back(std::move(row));
  }
  if (in.remaining() == 0) return rows;
  // Three rows need exactly three tail bytes; this check is what lets the loop below dereference
  // each read.
  if (in.remaining() != rows.size()) return std::nullopt;
  for (Transfer& row : rows) row.stop = *in.u8();
  return rows;
}

std::optional<std::vector<UploadFromElsewhere>> decodeUploadsElsewhere(BodyView reply) {
  WireReader in(reply);
  auto count = in.u32();
  if (!count) return std::nullopt;
  std::vector<UploadFromElsewhere> list;
  list.reserve(reservable(*count, in.remaining(), 2 + 24 + 1 + 8 + 6));
  for (uint32_t i = 0; i < *count; ++i) {
    UploadFromElsewhere u;
    auto drive = in.text();
    auto id = in.u64(), size = in.u64(), sent = in.u64();
    auto state = in.u8();
    auto quiet = in.u64();
    auto device = in.text(), path = in.text(), line = in.text();
    // The state is checked before the cast below, so the enum only holds 0 to 2.
    if (!drive || !id || !size || !sent || !state || !quiet || !device || !path || !line || *state >= 3) {
      return std::nullopt;
    }
    u.drive = std::move(*drive);
    u.fileID = *id;
    u.size = *size;
    u.sent = *sent;
    u.state = static_cast<UploadFromElsewhere::State>(*state);
    u.quietMs = *quiet;
    u.device = std::move(*device);
    u.path = std::move(*path);
    u.line = std::move(*line);
    list.push_back(std::move(u));
  }
  if (in.remaining() != 0) return std::nullopt;
  return list;
}

}  // namespace pelk::app::models
