#include "smb/adapter/file/adopted_metadata.h"

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::smb::adapter {
namespace {

// What follows the name: parent id, modification time, bytes on this Mac, bytes still to upload,
// the holders' flags, then the adoption field.
constexpr size_t kAfterName = 8 + 8 + 8 + 8 + 1 + 8;

uint64_t last_u64(const Bytes& reply) {
  uint64_t v = 0;
  for (size_t i = reply.size() - 8; i < reply.size(); ++i) v = (v << 8) | reply[i];
  return v;
}

}  // namespace

asio::awaitable<SmbResult<AdoptedItem>> metadata_with_adoption(Daemon& link, uint64_t id) {
  Bytes body;
  wire::put_u64(body, id);
  auto reply = co_await link.call(2, std::move(body));
  if (!reply) co_return std::move(reply).failure();
  auto item = Item::decode_metadata(id, *reply);
  if (!item) co_return std::move(item).failure();
  AdoptedItem out{std::move(*item), 0};
  wire::Body cursor(*reply);
  (void)cursor.u64();
  (void)cursor.u64();
  (void)cursor.u8();
  if (cursor.str() && cursor.left() >= kAfterName) out.adopted_at = last_u64(*reply);
  co_return out;
}

}  // namespace pelk::smb::adapter
