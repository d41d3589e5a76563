// Named streams (ops 16, 17, 18): kept whole in the index beside their item, never uploaded, so a
// stream's data is capped at 16 MiB.
#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"
#include "platform/text.h"

namespace pelk::tree {

wire::OpResult streams(service::Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return failed(id.error());
  std::vector<std::pair<std::string, int64_t>> listed;
  {
    // One hold for both questions, so the item check and the listing see one state.
    Asked ix = reads_of(drive);
    auto item = ix->entry(static_cast<int64_t>(*id));
    if (!item.ok()) return failed(item.error());
    // Without this check a missing item would look like an item that has no streams.
    if (!*item) return failed("no item " + std::to_string(*id));
    auto asked = ix->streams(static_cast<int64_t>(*id));
    if (!asked.ok()) return failed(asked.error());
    listed = std::move(asked).value();
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(listed.size()));
  // The listing carries names and lengths, not data; the contents are fetched one stream at a time
  // with op 17.
  for (const auto& [name, length] : listed) {
    wire::put_text(out, name);
    wire::put_u64(out, static_cast<uint64_t>(length));
  }
  // Many long names can outgrow a frame, and then the client gets the frame-cap sentence instead
  // of a cut-off list.
  return capped(std::move(out));
}

wire::OpResult stream_get(service::Daemon& drive, const wire::Request& request) {
  if (request.body.size() < 8) return failed("short body");
  wire::Body in(request.body);
  uint64_t id = in.u64().value();
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  std::optional<sql::Bytes> data;
  {
    Asked ix = reads_of(drive);
    auto asked = ix->stream(static_cast<int64_t>(id), *name);
    if (!asked.ok()) return failed(asked.error());
    data = std::move(asked).value();
  }
  if (!data) return failed("item " + std::to_string(id) + " has no stream " + platform::quoted(*name));
  // The reply is the bare data without a length in front, so an empty stream gives an empty body,
  // while a missing one is an error.
  return wire::Bytes(data->begin(), data->end());
}

wire::OpResult stream_set(service::Daemon& drive, const wire::Request& request) {
  if (request.body.size() < 8) return failed("short body");
  wire::Body in(request.body);
  uint64_t id = in.u64().value();
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  // The flag sits between the name and the data, and all bytes after it are the data. It is
  // required: a body that ends after the name is refused.
  auto remove = in.u8();
  if (!remove.ok()) return failed(remove.error());
  if (name->empty() || name->find('\0') != std::string_view::npos) {
    return failed("bad stream name " + platform::quoted(*name));
  }
  // Taken only after the name and flag have been read, since position() marks where the reader
  // stopped.
  auto data = request.body.subspan(in.position());
  // Checked before the flag is acted on and before the lock is taken, so an oversized body is
  // refused for a removal as well, although a removal has no use for the data.
  if (data.size() > kStreamCap) {
    return failed("stream " + platform::quoted(*name) + " is " + std::to_string(data.size()) + " bytes; the cap is " +
                  std::to_string(kStreamCap));
  }
  Asked ix = main_of(drive);
  // Zero stores the data; any other value removes the stream and ignores whatever data came along.
  if (*remove == 0) {
    auto set = ix->set_stream(static_cast<int64_t>(id), *name, data);
    if (!set.ok()) return failed(set.error());
  } else {
    auto removed = ix->remove_stream(static_cast<int64_t>(id), *name);
    if (!removed.ok()) return failed(removed.error());
  }
  return wire::Bytes{};
}

}  // namespace pelk::tree
