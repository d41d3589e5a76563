// The files whose bytes this Mac holds (op 59), most held first, each with a residency map when
// only part of it is here.
#include <algorithm>

#include "daemon/service/read/tree/connections.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/read/tree/tree_ops.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::tree {
namespace {

constexpr uint32_t kMostFiles = 500;
constexpr uint64_t kMapBudget = 500000;

// The order of the tests decides: trash outranks a pin, and a pin outranks how much is here. A
// pinned file with 40 of 100 bytes held gives 1; unpinned it gives 3, and with all 100 held it
// gives 2. An empty unpinned file gives 2, as 0 is not below 0.
uint8_t state_of(const index::HereFile& f) {
  if (f.in_trash) return 4;
  if (f.pinned) return 1;
  return f.local_bytes < f.size ? 3 : 2;
}

}  // namespace

wire::OpResult files_here(service::Daemon& drive, const wire::Request& request) {
  wire::Body in(request.body);
  std::optional<index::HereCursor> cursor;
  uint32_t most = kMostFiles;
  // A cursor needs both of its numbers; a shorter body leaves it unset and keeps the default page
  // of 500.
  if (request.body.size() >= 16) {
    uint64_t held = in.u64().value();
    uint64_t id = in.u64().value();
    // The id is capped before the cast, since a value above INT64_MAX would turn negative.
    cursor = index::HereCursor{held, static_cast<int64_t>(std::min<uint64_t>(id, INT64_MAX))};
  }
  // A body of 20 bytes has also passed the test for 16, so the reader already stands behind the
  // cursor.
  if (request.body.size() >= 20) most = std::clamp<uint32_t>(in.u32().value(), 1, kMostFiles);
  index::HerePage page;
  {
    Asked ix = here_of(drive);
    auto asked = ix->files_here(cursor, most, kMapBudget);
    if (!asked.ok()) return failed(asked.error());
    page = std::move(asked).value();
  }
  wire::Bytes out;
  wire::put_u64(out, page.count);
  wire::put_u64(out, page.bytes);
  wire::put_u8(out, page.next ? 1 : 0);
  // Zeros stand in when there is no next page, so the file count always starts at byte 33.
  wire::put_u64(out, page.next ? page.next->first : 0);
  wire::put_u64(out, page.next ? static_cast<uint64_t>(page.next->second) : 0);
  wire::put_u32(out, static_cast<uint32_t>(page.files.size()));
  for (const index::HereFile& f : page.files) {
    wire::put_u64(out, static_cast<uint64_t>(f.id));
    wire::put_u64(out, f.size);
    wire::put_u64(out, f.local_bytes);
    wire::put_u8(out, state_of(f));
    wire::put_u8(out, f.has_movie ? 1 : 0);
    wire::put_text(out, f.path);
    if (f.strip) {
      wire::put_u8(out, static_cast<uint8_t>(f.strip->size()));
      out.insert(out.end(), f.strip->begin(), f.strip->end());
    } else {
      // A length of 0 is still written when there is no map, so the next file's record starts
      // where the client expects it.
      wire::put_u8(out, 0);
    }
  }
  return capped(std::move(out));
}

}  // namespace pelk::tree
