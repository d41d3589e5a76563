// The typed operations: each builds one request body, runs one exchange and checks the reply, so
// that nothing else knows the byte layout of the daemon's protocol.
#include <fmt/format.h>

#include "daemon/core/index/names/name_key.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/private_use.h"

namespace pelk::smb::adapter {
namespace {

// The smallest stream entry: a name's length and the size.
constexpr size_t kSmallestStream = 10;
constexpr uint64_t kGiB = uint64_t{1} << 30;

// The u64 fields a request begins with. (A template, not an initializer list: gcc cannot carry a
// list's array through a coroutine frame.)
template <class... U64>
Bytes ids(U64... values) {
  // The fold appends the values left to right, eight bytes each, so the order of the arguments is
  // the order on the wire: ids(4, 9) gives 16 bytes, the 4 first.
  Bytes b;
  (wire::put_u64(b, values), ...);
  return b;
}

// Run before a text is put in a body. A text goes out behind a two-byte length, so 65,535 bytes
// still fit and 65,536 are refused.
bool too_long(std::string_view text) { return text.size() > Daemon::kTextLimit; }

// Does no bounds check: the caller must know that at + 8 bytes are there. Bytes 0 0 0 0 0 0 1 2
// give 258.
uint64_t be64(std::span<const uint8_t> b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | b[at + i];
  return v;
}

// A reply that must hold at least n bytes of u64s; the one at index i.
SmbResult<uint64_t> u64_at(const Bytes& reply, size_t need, size_t index) {
  // need must be at least (index + 1) * 8, since this is the one check before be64 reads. A longer
  // reply is accepted and its extra bytes are not looked at.
  if (reply.size() < need) return Err(short_read());
  return be64(reply, index * 8);
}

// For operations whose success carries nothing the caller needs: the failure is passed on, and
// whatever bytes a successful reply holds are dropped.
SmbResult<void> ignored(SmbResult<Bytes> reply) {
  if (!reply) return std::move(reply).failure();
  return {};
}

}  // namespace

asio::awaitable<SmbResult<Item>> Daemon::metadata(uint64_t item) {
  auto reply = co_await call(2, ids(item));
  if (!reply) co_return std::move(reply).failure();
  co_return Item::decode_metadata(item, *reply);
}

// Sends the same request as metadata; the difference lies in the decoder, which also gives an
// optional number beside the item.
asio::awaitable<SmbResult<std::pair<Item, std::optional<uint64_t>>>> Daemon::placed(uint64_t item) {
  auto reply = co_await call(2, ids(item));
  if (!reply) co_return std::move(reply).failure();
  co_return Item::decode_placed(item, *reply);
}

asio::awaitable<SmbResult<std::vector<Item>>> Daemon::list(uint64_t folder) { return list_as(folder, false); }

asio::awaitable<SmbResult<std::vector<Item>>> Daemon::list_as(uint64_t folder, bool browsed) {
  Bytes body = ids(folder);
  // The byte is added just for a browsed listing; otherwise the body is the eight bytes of the
  // folder id alone.
  if (browsed) wire::put_u8(body, 1);
  auto reply = co_await call(3, std::move(body));
  if (!reply) co_return std::move(reply).failure();
  auto items = decode_listing(*reply);
  if (!items) co_return items;
  size_t substituted = 0;
  // Points into the decoded list, so the list must not be changed or moved until the log line
  // below is written.
  const Item* first = nullptr;
  for (const Item& item : *items) {
    if (!item.name_substituted) continue;
    if (!first) first = &item;
    ++substituted;
  }
  // The insert reports true the first time a folder is added, so later listings of it through this
  // Daemon stay quiet. A folder without substituted names is never added and can still be reported
  // later. The lock is let go when the condition ends, before the line is written.
  if (first && substituted_said_.lock()->insert(folder).second) {
    log_line(fmt::format("pelkos-smb: folder {} holds {} item(s) whose names SMB cannot carry (such as {}); they are "
                         "listed with private-use characters in place of the ones SMB refuses",
                         folder, substituted, platform::quoted(from_private_use(first->name))));
  }
  co_return items;
}

asio::awaitable<SmbResult<Bytes>> Daemon::read_at(uint64_t item, uint64_t offset, uint64_t length, uint64_t version) {
  auto reply = co_await call(4, ids(item, offset, length, version));
  if (!reply) co_return std::move(reply).failure();
  // The length must match exactly, in both directions: 99 bytes for a request of 100 are an error,
  // not a short read the caller would have to notice.
  if (reply->size() != length) co_return Err(invalid_reply());
  co_return std::move(*reply);
}

// Has no way to report a failure: a failed call gives an empty list, and a broken record gives the
// drives read before it.
asio::awaitable<std::vector<DriveEntry>> Daemon::drives() {
  std::vector<DriveEntry> out;
  auto reply = co_await call(8, {});
  // At least four bytes must be there, because the count below is dereferenced without a check.
  if (!reply || reply->size() < 4) co_return out;
  wire::Body cursor(*reply);
  const uint32_t count = *cursor.u32();
  // The count is an upper bound at most; the first text that cannot be read ends the loop, so a
  // count too large for the reply does no harm beyond that.
  for (uint32_t i = 0; i < count; ++i) {
    auto id = cursor.str();
    if (!id) break;
    auto label = cursor.str();
    if (!label) break;
    // Has to be read all the same, to move the cursor to the next record's id. A record whose note
    // is broken is left out.
    if (!cursor.str()) break;  // the rebuild note, not used here
    out.push_back(DriveEntry{std::string(*id), std::string(*label)});
  }
  co_return out;
}

asio::awaitable<SmbResult<uint64_t>> Daemon::create(uint64_t parent, bool folder, std::string_view name) {
  if (too_long(name)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(parent);
  wire::put_u8(body, folder ? 1 : 0);
  wire::put_text(body, name);
  auto reply = co_await call(11, std::move(body));
  if (!reply) co_return std::move(reply).failure();
  co_return u64_at(*reply, 8, 0);
}

asio::awaitable<SmbResult<void>> Daemon::delete_item(uint64_t item, uint8_t flag, std::span<const uint8_t> trailer) {
  Bytes body = ids(item);
  wire::put_u8(body, flag);
  // The trailer goes in as it is, with no length before it, so it must stay the last part of the
  // body.
  body.insert(body.end(), trailer.begin(), trailer.end());
  co_return ignored(co_await call(12, std::move(body)));
}

asio::awaitable<SmbResult<void>> Daemon::rename(uint64_t item, uint64_t new_parent, std::string_view new_name,
                                                std::span<const uint8_t> trailer) {
  // Refused here, before any request is built, so a name over the limit never reaches the daemon.
  if (too_long(new_name)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(item, new_parent);
  wire::put_text(body, new_name);
  body.insert(body.end(), trailer.begin(), trailer.end());
  co_return ignored(co_await call(13, std::move(body)));
}

asio::awaitable<SmbResult<uint64_t>> Daemon::commit(const CommitRequest& request, std::chrono::nanoseconds limit,
                                                    std::atomic<bool>& reached,
                                                    std::shared_ptr<ProgressRecord> progress) {
  // All texts are checked before anything is sent. The path must also be valid UTF-8; the label is
  // checked for its length alone.
  if (too_long(request.staged_path) || !platform::is_valid_utf8(request.staged_path) ||
      too_long(request.label_and_time)) {
    co_return Err(SmbError(SmbError::NameInvalid));
  }
  // The order is fixed by the protocol: file id, base version, path, session, reuse byte, flags,
  // label.
  Bytes body = ids(request.file_id, request.base_version);
  wire::put_text(body, request.staged_path);
  wire::put_u64(body, request.session);
  wire::put_u8(body, request.reuse ? 1 : 0);
  // Bit 1 as every commit of this server sends it; bit 2 asks for progress frames; bit 3 marks a
  // background landing, the only caller that passes a progress record.
  uint8_t flags = 0x2 | 0x4;
  if (request.keep_conflict) flags |= 0x1;
  // Tested before the record is moved into the call below; after that move the pointer would be
  // empty and the bit lost. Neither option gives 0x6, both give 0xF.
  if (progress) flags |= 0x8;
  wire::put_u8(body, flags);
  wire::put_text(body, request.label_and_time);
  auto reply = co_await call_reporting(14, std::move(body), limit, reached, std::move(progress));
  if (!reply) co_return std::move(reply).failure();
  // The answer is the third of three u64s, bytes 16 to 23, so a reply under 24 bytes is refused.
  co_return u64_at(*reply, 24, 2);
}

asio::awaitable<SmbResult<std::vector<StreamInfo>>> Daemon::streams(uint64_t item) {
  auto reply = co_await call(16, ids(item));
  if (!reply) co_return std::move(reply).failure();
  // Four bytes are needed for the count, which is dereferenced below without a check.
  if (reply->size() <= 3) co_return Err(invalid_reply());
  wire::Body cursor(*reply);
  const uint32_t count = *cursor.u32();
  // Bounds the loop before any entry is read: a 24-byte reply may claim two streams (24 / 10), not
  // three. The division also counts the four count bytes, so it is slightly generous, and the
  // reads in the loop still check each field.
  if (count > reply->size() / kSmallestStream) co_return Err(invalid_reply());
  std::vector<StreamInfo> out;
  for (uint32_t i = 0; i < count; ++i) {
    auto name = cursor.str();
    if (!name) co_return Err(cursor_error(name.error()));
    auto size = cursor.u64();
    if (!size) co_return Err(cursor_error(size.error()));
    out.push_back(StreamInfo{std::string(*name), *size});
  }
  co_return out;
}

asio::awaitable<SmbResult<Bytes>> Daemon::stream_get(uint64_t item, std::string_view stream) {
  if (too_long(stream)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(item);
  wire::put_text(body, stream);
  // The reply is the stream's content as it came; nothing in it is checked here.
  co_return co_await call(17, std::move(body));
}

asio::awaitable<SmbResult<void>> Daemon::stream_set(uint64_t item, std::string_view stream, std::optional<Bytes> bytes) {
  if (too_long(stream)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(item);
  wire::put_text(body, stream);
  // The byte tells no value from an empty one: none sends 1 with nothing after it, while an empty
  // value sends 0, also with nothing after it.
  wire::put_u8(body, bytes ? 0 : 1);
  if (bytes) body.insert(body.end(), bytes->begin(), bytes->end());
  co_return ignored(co_await call(18, std::move(body)));
}

// The time a stage call may take, from the default limit and the size of the range. With a default
// of 10 seconds, an empty range gets (10 + 2) * 2 = 24 seconds.
std::chrono::nanoseconds Daemon::stage_limit(uint64_t start, uint64_t end) const {
  const auto two = std::chrono::seconds(2);
  if (start == end) return (default_limit_ + two) * 2;
  // The larger minus the smaller, since an unsigned difference taken the wrong way round would
  // wrap to a huge range.
  const uint64_t range = end > start ? end - start : start - end;
  // Counts whole GiB: a range of 2.5 GiB adds 4 seconds, and one under 1 GiB adds nothing.
  return default_limit_ + two * static_cast<int64_t>(range / kGiB);
}

asio::awaitable<SmbResult<uint64_t>> Daemon::stage(uint64_t session, uint64_t start, uint64_t end,
                                                   std::string_view staged_path, bool closing,
                                                   std::atomic<bool>& reached) {
  if (too_long(staged_path) || !platform::is_valid_utf8(staged_path)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(session, start, end);
  wire::put_text(body, staged_path);
  wire::put_u8(body, closing ? 1 : 0);
  // The limit follows the range, and reached is handed on to the tracked call for the caller to
  // look at.
  auto reply = co_await call_tracked(20, std::move(body), stage_limit(start, end), reached);
  if (!reply) co_return std::move(reply).failure();
  co_return u64_at(*reply, 8, 0);
}

asio::awaitable<SmbResult<void>> Daemon::openable(uint64_t item) {
  auto reply = co_await call(30, ids(item));
  // Only the daemon's word that the file cannot be opened now stops an open; a daemon that cannot
  // say leaves the open to the reads that follow.
  if (!reply && (reply.error().kind() == SmbError::Sharing || reply.error().kind() == SmbError::Offline)) {
    co_return std::move(reply).failure();
  }
  co_return SmbResult<void>{};
}

// The reply is one byte, 0 for not found or 1 for found, and for found the id and the item's
// record follow. An empty optional means not found; an error means the answer could not be had or
// not be believed.
asio::awaitable<SmbResult<std::optional<Item>>> Daemon::child(uint64_t folder, std::string_view name) {
  if (too_long(name)) co_return Err(SmbError(SmbError::NameInvalid));
  Bytes body = ids(folder);
  wire::put_text(body, name);
  auto reply = co_await call(32, std::move(body));
  if (!reply) co_return std::move(reply).failure();
  if (reply->empty()) co_return Err(invalid_reply());
  const uint8_t found = (*reply)[0];
  // Not found must be the whole reply. The name is then asked for once more with its substitutes
  // turned back, and the search ends when that conversion leaves the name as it is.
  if (found == 0) {
    if (reply->size() != 1) co_return Err(invalid_reply());
    // A name with substitutes may stand for one the drive holds with the characters themselves.
    if (std::string held = from_private_use(name); held != name) co_return co_await child(folder, held);
    co_return std::optional<Item>{};
  }
  if (found != 1) co_return Err(invalid_reply());
  // One byte for the answer and eight for the id, so the dereference of the id below has a value.
  if (reply->size() < 9) co_return Err(short_read());
  wire::Body cursor(std::span<const uint8_t>(*reply).subspan(1));
  const uint64_t id = *cursor.u64();
  auto item = Item::decode(id, cursor);
  if (!item) co_return std::move(item).failure();
  // The asked name is brought into the form with substitutes before comparing, so that asking with
  // the characters themselves still matches an item shown with private-use ones.
  const std::string shown = to_private_use(name);
  // The exact comparison comes first; the folded keys let "readme.txt" accept "README.TXT".
  const bool same_name = item->name == shown || names::fold::key(item->name) == names::fold::key(shown);
  // Bytes left after the record are refused like a wrong name. Both cases share one log line,
  // which gives the reply's length so they can be told apart.
  if (!same_name || cursor.left() != 0) {
    log_line(fmt::format("pelkos-smb: refused the daemon's OP_CHILD answer for {} in folder {}: it named {} in a "
                         "{}-byte reply",
                         platform::quoted(name), folder, platform::quoted(item->name), reply->size()));
    co_return Err(invalid_reply());
  }
  co_return std::optional<Item>(std::move(*item));
}

asio::awaitable<SmbResult<void>> Daemon::set_mtime(uint64_t item, uint64_t millis) {
  co_return ignored(co_await call(37, ids(item, millis)));
}

asio::awaitable<SmbResult<Bytes>> Daemon::changes(uint64_t epoch, uint64_t sequence, uint32_t wait_ms) {
  Bytes body = ids(epoch, sequence);
  // The wait is a u32 after two u64s, so the body is 20 bytes. The reply goes back undecoded.
  wire::put_u32(body, wait_ms);
  co_return co_await call(40, std::move(body));
}

asio::awaitable<SmbResult<uint64_t>> Daemon::clone_onto(uint64_t source, uint64_t destination, uint64_t base_version,
                                                        std::atomic<bool>& reached) {
  // Uses a fixed limit of 30 seconds, where commit takes its limit from the caller.
  auto reply = co_await call_tracked(44, ids(source, destination, base_version), std::chrono::seconds(30), reached);
  if (!reply) co_return std::move(reply).failure();
  co_return u64_at(*reply, 8, 0);
}

}  // namespace pelk::smb::adapter
