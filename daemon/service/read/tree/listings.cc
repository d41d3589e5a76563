// Listings: a folder whole (op 3) or in pages by name (op 25), every live item in id order (op 41)
// and a name search (op 24). The paged ones ask the index for one row more than the page, and
// that row only tells whether another page follows.
#include <algorithm>

#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/item_flags.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/routines.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

constexpr uint64_t kMostChildren = 5000;
constexpr uint64_t kMostTreeItems = 1000;
constexpr uint64_t kMostHits = 1000;

// At least one row is always asked for, so a request for 0 still moves forward, and the callers
// can add 1 without overflow.
uint64_t page_size(uint64_t asked, uint64_t most) { return std::clamp<uint64_t>(asked, 1, most); }

}  // namespace

wire::OpResult list(service::Daemon& drive, const wire::Request& request, size_t cap) {
  wire::Body in(request.body);
  auto folder = in.u64();
  if (!folder.ok()) return failed(folder.error());
  // Only a ninth byte of exactly 1 reports the folder as browsed; a body of just the folder id
  // lists it without that. It runs before the listing takes its lock.
  if (request.body.size() > 8 && request.body[8] == 1) browsed(drive, static_cast<int64_t>(*folder));
  std::vector<index::EntryAt> children;
  {
    Asked ix = reads_of(drive);
    // The empty name starts before every child, and the limit is the largest signed 64-bit number,
    // so in practice the folder comes back whole.
    auto page = ix->children_page(static_cast<int64_t>(*folder), "", UINT64_MAX >> 1);
    if (!page.ok()) return failed(page.error());
    children = std::move(page).value();
  }
  // A folder can hold more than one frame carries: its size is known before a byte is written.
  uint64_t bytes = 4;
  // The sum starts from the 4-byte count. Two children with names of 5 and 10 bytes make 4 + 40 +
  // 45 = 89 bytes.
  for (const index::EntryAt& c : children) bytes += item_record_size(c.first);
  // Refusing here means an oversized folder never costs the memory of its reply, and the count is
  // known to fit the 32-bit field.
  if (bytes > cap || children.size() > UINT32_MAX) return failed(over_cap(bytes, cap));
  wire::Bytes out;
  out.reserve(bytes);
  wire::put_u32(out, static_cast<uint32_t>(children.size()));
  for (const index::EntryAt& c : children) wire::put_item(out, item_of(c.first, c.second));
  return out;
}

wire::OpResult list_page(service::Daemon& drive, const wire::Request& request) {
  // Exactly 16 bytes is too short as well: the name to continue after must follow the two numbers,
  // even when it is empty.
  if (request.body.size() <= 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t folder = in.u64().value();
  uint64_t size = page_size(in.u64().value(), kMostChildren);
  auto after = in.str();
  if (!after.ok()) return failed(after.error());
  std::vector<index::EntryAt> rows;
  {
    Asked ix = reads_of(drive);
    auto page = ix->children_page(static_cast<int64_t>(folder), *after, size + 1);
    if (!page.ok()) return failed(page.error());
    rows = std::move(page).value();
  }
  bool more = rows.size() > size;
  // The extra row is dropped, not sent. For a page of 100 in a folder of 250, 101 rows come back,
  // 100 are sent and more is 1.
  if (more) rows.resize(size);
  wire::Bytes out;
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const index::EntryAt& r : rows) wire::put_item(out, item_of(r.first, r.second));
  return capped(std::move(out));
}

wire::OpResult tree_page(service::Daemon& drive, const wire::Request& request) {
  if (request.body.size() < 16) return failed("short body");
  wire::Body in(request.body);
  uint64_t after = in.u64().value();
  uint64_t size = page_size(in.u64().value(), kMostTreeItems);
  std::vector<index::EntryAt> rows;
  {
    Asked ix = walks_of(drive);
    // An id above INT64_MAX is capped, because a cast to a negative number would place the start
    // before the first item instead of past the last.
    auto page = ix->live_page(static_cast<int64_t>(std::min<uint64_t>(after, INT64_MAX)), size + 1);
    if (!page.ok()) return failed(page.error());
    rows = std::move(page).value();
  }
  bool more = rows.size() > size;
  if (more) rows.resize(size);
  wire::Bytes out;
  wire::put_u8(out, more ? 1 : 0);
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const index::EntryAt& r : rows) {
    // The rows come from the whole drive and not from one folder, so each is preceded by its
    // parent's id.
    wire::put_u64(out, static_cast<uint64_t>(r.first.parent));
    wire::put_item(out, item_of(r.first, r.second));
  }
  return capped(std::move(out));
}

wire::OpResult search(service::Daemon& drive, const wire::Request& request) {
  if (request.body.size() < 24) return failed("short body");
  wire::Body in(request.body);
  uint64_t scope = in.u64().value();
  uint64_t after = in.u64().value();
  uint64_t most = page_size(in.u64().value(), kMostHits);
  auto query = in.str();
  if (!query.ok()) return failed(query.error());
  // Plain entries without a content generation, which is why hits go out as SearchHit and not
  // through item_of.
  std::vector<index::FileEntry> hits;
  {
    Asked ix = walks_of(drive);
    auto found = ix->search(*query, static_cast<int64_t>(scope), static_cast<int64_t>(std::min<uint64_t>(after, INT64_MAX)),
                            most + 1);
    if (!found.ok()) return failed(found.error());
    hits = std::move(found).value();
  }
  bool more = hits.size() > most;
  // Must come before back() is read below: the cursor has to be the last hit sent, or the extra
  // hit would be skipped on the next page.
  if (more) hits.resize(most);
  wire::Bytes out;
  // The cursor doubles as the sign of more: 0 ends the search. With most at 2 and hits 4, 7 and 9,
  // the reply carries 4 and 7 and the cursor 7. back() is valid because most is at least 1.
  wire::put_u64(out, more ? static_cast<uint64_t>(hits.back().id) : 0);
  wire::put_u32(out, static_cast<uint32_t>(hits.size()));
  for (const index::FileEntry& h : hits) {
    wire::put_search_hit(out, wire::SearchHit{static_cast<uint64_t>(h.id), static_cast<uint64_t>(h.parent),
                                              static_cast<uint64_t>(h.size), static_cast<uint64_t>(h.mtime),
                                              item_flags(h), h.name});
  }
  return capped(std::move(out));
}

}  // namespace pelk::tree
