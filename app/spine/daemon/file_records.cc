/*
 * Turns the app's questions into payload bytes and the daemon's replies back into plain records.
 * The request builders write fixed-width numbers first and length-prefixed texts after them. The
 * search, version and trash decoders walk the body with a reader, take a count, and build that
 * many records before requiring that no byte is left. The others check the body's size and read at
 * fixed offsets, or read a single string. Nothing is kept between calls, and field order is the
 * whole contract, so a swapped read or write changes the meaning without any error here.
 */
#include "app/spine/daemon/file_records.h"

#include "daemon/service/serve/wire/put.h"

namespace pelk::app {

Bytes searchRequest(std::string_view query, uint64_t scope, uint64_t after, uint64_t limit) {
  Bytes out;
  wire::put_u64(out, scope);
  wire::put_u64(out, after);
  wire::put_u64(out, limit);
  appendWireString(query, out);
  return out;
}

Bytes versionsRequest(std::string_view path, uint64_t limit) {
  Bytes out;
  wire::put_u64(out, limit);
  appendWireString(path, out);
  return out;
}

Bytes idAndLabelRequest(uint64_t id, std::string_view label) {
  Bytes out;
  wire::put_u64(out, id);
  appendWireString(label, out);
  return out;
}

Bytes restoreToRequest(uint64_t id, std::string_view destination, std::string_view label) {
  Bytes out;
  wire::put_u64(out, id);
  wire::put_u8(out, 0);
  appendWireString(destination, out);
  appendWireString(label, out);
  return out;
}

std::optional<SearchPage> decodeSearchReply(BodyView body) {
  WireReader in(body);
  auto next = in.u64();
  auto count = in.u32();
  // The count is tested before the loop: 1000 hits are accepted, 1001 reject the reply even if all
  // the records are there.
  if (!next || !count || *count > 1000) return std::nullopt;
  SearchPage page{*next, {}};
  for (uint32_t i = 0; i < *count; ++i) {
    auto id = in.u64();
    auto parent = in.u64();
    auto size = in.u64();
    auto mtime = in.u64();
    auto flags = in.u8();
    auto name = in.text();
    // One test covers all six reads. A single missing field drops the whole page, not just this
    // hit.
    if (!id || !parent || !size || !mtime || !flags || !name) return std::nullopt;
    page.hits.push_back({*id, *parent, *size, *mtime, *flags, std::move(*name)});
  }
  if (in.remaining() != 0) return std::nullopt;
  return page;
}

std::optional<VersionList> decodeVersions(BodyView body) {
  WireReader in(body);
  auto window = in.u64();
  auto more = in.u8();
  auto count = in.u32();
  if (!window || !more || !count) return std::nullopt;
  VersionList list{*window, *more != 0, {}};
  // The count has no cap here and reserves nothing. One that overstates the records ends the
  // decode at the first record with a missing field.
  for (uint32_t i = 0; i < *count; ++i) {
    auto id = in.u64();
    auto size = in.u64();
    auto written = in.u64();
    auto displaced = in.u64();
    auto expires = in.u64();
    auto flags = in.u8();
    auto actor = in.text();
    if (!id || !size || !written || !displaced || !expires || !flags || !actor) return std::nullopt;
    list.versions.push_back({*id, *size, *written, *displaced, *expires, *flags, std::move(*actor)});
  }
  if (in.remaining() != 0) return std::nullopt;
  return list;
}

std::optional<TrashList> decodeTrashList(BodyView body) {
  WireReader in(body);
  auto window = in.u64();
  auto more = in.u8();
  auto count = in.u32();
  if (!window || !more || !count) return std::nullopt;
  TrashList list{*window, *more != 0, {}};
  for (uint32_t i = 0; i < *count; ++i) {
    auto id = in.u64();
    auto size = in.u64();
    auto deleted = in.u64();
    auto expires = in.u64();
    // This number and the next must be present and read in place, or the fields after them would
    // shift, but neither is kept in the item.
    auto replacedBy = in.u64();
    auto copy = in.u64();
    auto reason = in.u8();
    auto flags = in.u8();
    auto actor = in.text();
    auto path = in.text();
    auto holds = in.u64();
    if (!id || !size || !deleted || !expires || !replacedBy || !copy || !reason || !flags || !actor || !path ||
        !holds) {
      return std::nullopt;
    }
    list.items.push_back(
        {*id, *size, *deleted, *expires, *reason, *flags, std::move(*actor), std::move(*path), *holds});
  }
  if (in.remaining() != 0) return std::nullopt;
  return list;
}

std::optional<Restored> decodeRestored(BodyView body) {
  if (body.size() < 10) return std::nullopt;
  const size_t length = (size_t{body[8]} << 8) | body[9];
  // An empty path is refused, and the size must match exactly: "/ab" needs 10 + 3 = 13 bytes. The
  // dereference below relies on this check.
  if (length < 1 || body.size() != 10 + length) return std::nullopt;
  size_t cursor = 10;
  return Restored{readWireU64(body, 0), *readWireTextBody(body, cursor, length)};
}

std::optional<std::string> decodeTrashRestored(BodyView body) {
  size_t cursor = 0;
  auto path = readWireString(body, cursor);
  // The string must end where the body ends. Unlike the decoder above, an empty path is a valid
  // answer.
  if (!path || cursor != body.size()) return std::nullopt;
  return path;
}

std::optional<Readiness> decodeReadiness(BodyView body) {
  // The fields end at 6 * 8 + 1 + 8 + 8 = 65 bytes. A longer body is accepted and its tail
  // ignored.
  if (body.size() < 65) return std::nullopt;
  Readiness r;
  r.files = readWireU64(body, 0);
  r.ready = readWireU64(body, 8);
  r.unpinned = readWireU64(body, 16);
  r.incomplete = readWireU64(body, 24);
  r.damaged = readWireU64(body, 32);
  r.missingBytes = readWireU64(body, 40);
  r.complete = body[48] & 0x01;
  r.cannotVerify = body[48] & 0x02;
  r.passes = readWireU64(body, 49);
  const uint64_t since = readWireU64(body, 57);
  // The largest value means there was no pass, so the field stays empty. Otherwise milliseconds
  // become seconds: 1500 gives 1.5.
  if (since != UINT64_MAX) r.sinceLastPass = static_cast<double>(since) / 1000.0;
  return r;
}

std::optional<std::vector<Saving>> decodeU64Pairs(BodyView body) {
  WireReader in(body);
  auto count = in.u32();
  // The product is taken in 64 bits, because 2^28 pairs times 16 would wrap to 0 in 32. The exact
  // size is what allows the unchecked reads below.
  if (!count || body.size() != 4 + 16 * uint64_t{*count}) return std::nullopt;
  std::vector<Saving> out;
  for (uint32_t i = 0; i < *count; ++i) {
    const uint64_t id = *in.u64();
    out.push_back({id, *in.u64()});
  }
  return out;
}

std::optional<std::string> nameFromMetadata(BodyView body) {
  if (body.size() < 19) return std::nullopt;
  const size_t length = (size_t{body[17]} << 8) | body[18];
  // The length sits in bytes 17 and 18 and the text starts at 19. Bytes after the name are
  // allowed.
  if (length < 1) return std::nullopt;
  size_t cursor = 19;
  return readWireTextBody(body, cursor, length);
}

}  // namespace pelk::app
