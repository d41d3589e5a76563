// Every reply decoder of the application over one body: the first byte picks the decoder, the rest
// is the body, copied into a buffer of exactly its size so that a read past it is caught. Decoders
// answer a value or nothing and never crash; the texts they answer are well-formed UTF-8.
#include <memory>
#include <string>

#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/item_records.h"
#include "app/spine/daemon/presence_records.h"
#include "app/spine/daemon/store_wire.h"
#include "platform/unicode.h"
#include "testing/fuzz.h"

namespace {

using namespace pelk::app;

// Stops the run when a decoded text is not valid UTF-8. Several callers join the texts of a record
// and test them in one call.
void wellFormed(const std::string& text) { pelk::fuzz::check(pelk::platform::is_valid_utf8(text), "repaired text"); }

void decode(uint8_t selector, BodyView body) {
  // Cases 0 to 22 are named and 23 falls to the default. A new decoder needs its own case and a
  // larger modulus, which also sends saved inputs with a high first byte to other decoders: 24
  // picks case 0 now, but would not with 25.
  switch (selector % 24) {
    case 0:
      if (auto l = decodeDriveList(body)) {
        for (const DriveInfo& d : *l) wellFormed(d.id + d.name + d.rebuilt);
      }
      break;
    case 1:
      // The two line builders are called only to run them on decoded values, so their results are
      // dropped.
      if (auto r = decodeReachList(body)) {
        for (const auto& [k, v] : *r) {
          wellFormed(k + v.reason + v.stale + v.detail());
          (void)v.line();
          (void)v.staleLine();
        }
      }
      break;
    case 2: (void)decodeRefusalTallies(body); break;
    case 3:
      if (auto p = decodeRefusedPublications(body)) {
        for (const auto& r : *p) (void)r.note();
      }
      break;
    // For a decoder whose result is dropped, the run checks only that it returns and stays within
    // the body.
    case 4: (void)decodeSearchReply(body); break;
    case 5: (void)decodeVersions(body); break;
    case 6: (void)decodeRestored(body); break;
    case 7: (void)decodeTrashList(body); break;
    case 8: (void)decodeTrashRestored(body); break;
    case 9: (void)decodeReadiness(body); break;
    case 10: (void)decodeU64Pairs(body); break;
    case 11:
      if (auto n = nameFromMetadata(body)) wellFormed(*n);
      break;
    case 12: (void)StoreWire::Status::decode(body); break;
    case 13: (void)StoreWire::Check::decode(body); break;
    case 14: (void)StoreWire::Moved::decode(body); break;
    case 15: (void)StoreWire::Away::decode(body); break;
    case 16:
      if (auto c = decodeCacheCleared(body)) (void)joinedNames(c->drives);
      break;
    case 17: (void)decodeFreeing(body); break;
    case 18: {
      // Reads string after string until one does not fit. The loop ends because even an empty
      // string moves the cursor past its two length bytes. The cursor must lie within the body
      // after the failed read too.
      size_t cursor = 0;
      while (auto t = readWireString(body, cursor)) wellFormed(*t);
      pelk::fuzz::check(cursor <= body.size(), "cursor within the body");
      break;
    }
    case 19:
      if (auto p = PresenceAnswer::decode(body)) {
        for (const OpenElsewhere& r : p->rows) wellFormed(r.drive + r.person + r.device + r.path);
        if (p->unavailable) wellFormed(*p->unavailable);
      }
      break;
    case 20:
      if (auto l = decodeListing(body, kRootContainer); l.ok()) {
        for (const FileProviderItem& i : *l) {
          wellFormed(i.name);
          // A listing must already have left out names that cannot be shown and those with the
          // staging prefix, so finding one here is a failure.
          pelk::fuzz::check(isShowableName(i.name) && !i.name.starts_with(kPackageStagingPrefix), "listed name");
        }
      }
      break;
    case 21:
      if (auto m = decodeMetadataRecord("7", body); m.ok()) {
        wellFormed(m->name);
        pelk::fuzz::check(isShowableName(m->name), "metadata name");
      }
      break;
    case 22: {
      size_t cursor = 0;
      while (cursor < body.size()) {
        auto r = decodeItemRecordOrSkip(body, cursor, 0, [](const std::string& line) { wellFormed(line); });
        // An error ends the walk, while a success without an item is a skipped record and the walk
        // goes on.
        if (!r.ok()) break;
        if (*r) wellFormed((*r)->name);
      }
      pelk::fuzz::check(cursor <= body.size(), "cursor within the body");
      break;
    }
    default: {
      size_t cursor = 0;
      // Half the body's size always fits, so this reaches the text reader without a length prefix:
      // 7 bytes ask for 3.
      if (auto t = readWireTextBody(body, cursor, body.size() / 2)) wellFormed(*t);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto split = pelk::fuzz::split(data, size);
  // An empty body still gets one byte of storage, but the view below has size 0, so that byte is
  // outside it.
  auto exact = std::make_unique<uint8_t[]>(split.rest.size() + (split.rest.empty() ? 1 : 0));
  std::copy(split.rest.begin(), split.rest.end(), exact.get());
  decode(split.selector, BodyView(exact.get(), split.rest.size()));
  return 0;
}
