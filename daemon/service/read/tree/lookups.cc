// One item's metadata (op 2) and one child by name (op 32).
#include <algorithm>

#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/item_flags.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

// Sent only when the index answered and has no entry for the id. Index errors go through failed()
// instead, so a client can tell a missing item from a question that could not be answered.
constexpr uint8_t kNoItemStatus = 0xF7;

// The local generation at which the file's last adopted version was installed; none when its
// current version was never adopted from another Mac.
index::IndexResult<std::optional<int64_t>> adopted_at(index::Index& ix, int64_t id) {
  // The join drops a file whose public_id has no publication row, so "no row" and "row with a null
  // feed_generation" are two separate cases; both come back as none.
  PELK_ASSIGN(sql::Stmt s, ix.conn().prepare("SELECT p.feed_generation FROM files f JOIN publication p ON "
                                             "p.public_id = f.public_id WHERE f.id = ?1"));
  s.bind(1, id);
  PELK_ASSIGN(bool row, s.step());
  if (!row || s.is_null(0)) return std::optional<int64_t>();
  return std::optional<int64_t>(s.int64(0));
}

}  // namespace

wire::OpResult metadata(service::Daemon& drive, OpenFiles& opens, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.u64();
  if (!id.ok()) return failed(id.error());
  const int64_t item = static_cast<int64_t>(*id);
  wire::Metadata meta;
  uint64_t adopted = 0;
  {
    // The entry, version, upload and adoption questions share this hold, so the reply describes
    // one state of the item. The open-file table is also asked inside it, so code holding that
    // table's lock must not wait for this connection.
    Asked ix = reads_of(drive);
    auto found = ix->entry(item);
    if (!found.ok()) return failed(found.error());
    if (!*found) return refused(kNoItemStatus, "no item " + std::to_string(*id));
    const index::FileEntry& e = **found;
    int64_t version = 0;
    // A folder is not asked for a content version and reports 0.
    if (!e.dir) {
      auto v = ix->content_version(item);
      if (!v.ok()) return failed(v.error());
      version = *v;
    }
    // Clamped before the cast, because a negative count would turn into a huge unsigned one: -1
    // would be sent as 18446744073709551615.
    uint64_t owed = static_cast<uint64_t>(std::max<int64_t>(e.owed_bytes, 0));
    auto elsewhere = ix->remote_upload(item);
    if (!elsewhere.ok()) return failed(elsewhere.error());
    // An upload recorded for another Mac replaces the local figure rather than adding to it. With
    // size 100 and sent 30 the item owes 70; if sent has passed size, it owes 0.
    if (*elsewhere) owed = static_cast<uint64_t>(std::max<int64_t>((*elsewhere)->size - (*elsewhere)->sent, 0));
    meta = wire::Metadata{static_cast<uint64_t>(e.size),
                          static_cast<uint64_t>(version),
                          item_flags(e),
                          e.name,
                          static_cast<uint64_t>(e.parent),
                          static_cast<uint64_t>(e.mtime),
                          static_cast<uint64_t>(std::max<int64_t>(e.local_bytes, 0)),
                          owed,
                          opens.holder_modes(drive, item)};
    auto at = adopted_at(*ix, item);
    if (!at.ok()) return failed(at.error());
    // On the wire 0 stands for "never adopted", since the reply has no separate flag for it.
    adopted = static_cast<uint64_t>(at->value_or(0));
  }
  wire::Bytes out;
  wire::put_metadata(out, meta);
  wire::put_u64(out, adopted);
  return out;
}

wire::OpResult child(service::Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  auto parent = in.u64();
  if (!parent.ok()) return failed(parent.error());
  auto name = in.str();
  if (!name.ok()) return failed(name.error());
  std::optional<index::EntryAt> found;
  {
    Asked ix = reads_of(drive);
    auto asked = ix->child_named(static_cast<int64_t>(*parent), *name);
    if (!asked.ok()) return failed(asked.error());
    found = std::move(asked).value();
  }
  wire::Bytes out;
  // A name that is not there is a successful reply of the single byte 0, not an error. When the
  // child exists, the byte 1 is followed by its item record.
  wire::put_u8(out, found ? 1 : 0);
  if (found) wire::put_item(out, item_of(found->first, found->second));
  return out;
}

}  // namespace pelk::tree
