#include "tools/campaign/drive_reader.h"

#include <algorithm>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/link/item.h"
#include "testing/daemon_client.h"
#include "tools/campaign/save_bytes.h"

namespace pelk::campaign {
namespace {

constexpr uint64_t kPiece = 8 << 20;

Result<std::vector<uint8_t>, std::string> ask(const std::string& socket, uint8_t op, const wire::Bytes& body) {
  auto reply = testing::daemon_request(socket, op, body);
  if (!reply) return Err("operation " + std::to_string(op) + ": " + reply.error());
  if (reply->reply.kind != wire::kSuccess) {
    return Err("operation " + std::to_string(op) + " refused: " + reply->text());
  }
  return std::move(reply->reply.body);
}

}  // namespace

Result<std::vector<RootItem>, std::string> DriveReader::root() {
  wire::Bytes body;
  wire::put_u64(body, 0);
  auto reply = ask(socket_, 3, body);
  if (!reply) return Err(std::move(reply).error());
  auto listed = smb::adapter::decode_listing(*reply);
  if (!listed) return Err("operation 3: " + listed.error().io_text());
  std::vector<RootItem> out;
  for (const smb::adapter::Item& item : *listed) {
    out.push_back(RootItem{item.id, item.name, item.size, item.version, item.is_folder()});
  }
  return out;
}

Result<RootItem, std::string> DriveReader::item(uint64_t id) {
  wire::Bytes body;
  wire::put_u64(body, id);
  auto reply = ask(socket_, 2, body);
  if (!reply) return Err(std::move(reply).error());
  auto item = smb::adapter::Item::decode_metadata(id, *reply);
  if (!item) return Err("operation 2: " + item.error().io_text());
  return RootItem{id, item->name, item->size, item->version, item->is_folder()};
}

Result<std::string, std::string> DriveReader::read_digest(uint64_t id, uint64_t size) {
  Digest digest;
  for (uint64_t at = 0; at < size; at += kPiece) {
    const uint64_t n = std::min(kPiece, size - at);
    wire::Bytes body;
    wire::put_u64(body, id);
    wire::put_u64(body, at);
    wire::put_u64(body, n);
    auto reply = ask(socket_, 4, body);
    if (!reply) return Err(std::move(reply).error());
    if (reply->size() != n) {
      return Err("item " + std::to_string(id) + " gave " + std::to_string(reply->size()) + " bytes at byte " +
                 std::to_string(at) + " of " + std::to_string(size) + ", not " + std::to_string(n));
    }
    digest.add(*reply);
  }
  return digest.hex();
}

Result<std::string, std::string> DriveReader::digest_at(uint64_t id, uint64_t size, uint64_t version) {
  if (auto it = digests_.find({id, version}); it != digests_.end()) return it->second;
  auto digest = read_digest(id, size);
  if (digest) digests_[{id, version}] = *digest;
  return digest;
}

}  // namespace pelk::campaign
