/*
 * Turns the case held by a CacheError into the sentence that logs and status lines show, and tells
 * failures for lack of disk space from the rest. text() picks the sentence by the variant's type,
 * is_out_of_space() probes the cases that can mean a full disk, and described() builds on both by
 * putting a label before the sentence.
 */
#include "daemon/core/cache/cache_error.h"

#include <cerrno>

#include "platform/crypto.h"
#include "platform/overloaded.h"

namespace pelk::cache {

namespace {

using platform::Overloaded;

}  // namespace

std::string CacheError::text() const {
  // There is no catch-all lambda, so a case added to the variant without a sentence here does not
  // compile.
  return std::visit(
      Overloaded{
          [](const Io& c) { return "cache io: " + c.error.text; },
          [](const Index& c) { return "cache index: " + c.error.text; },
          [](const NoBlock& c) {
            return "no block covers file " + std::to_string(c.file_id) + " offset " + std::to_string(c.offset);
          },
          [](const Corrupt& c) {
            return "integrity: block " + platform::to_hex(c.expected) + " failed verification (" +
                   std::to_string(c.len) + " bytes); not served and not cached";
          },
          [](const Backend& c) { return "backend delete of " + c.key + " failed: " + c.reason; },
          [](const Full& c) {
            return "needs " + std::to_string(c.needed) + " bytes, " + std::to_string(c.headroom) +
                   " available under the budget, " + std::to_string(c.shortfall) + " short";
          },
          [](const DiskFull& c) {
            // The explicit std::string is needed because two bare character pointers cannot be
            // joined with +.
            return std::string("no space on ") +
                   (c.mac ? "this Mac's disk" : "the disk this drive keeps its offline files on") + ": needs " +
                   std::to_string(c.needed) + " bytes, the volume has " + std::to_string(c.free) + " free, " +
                   std::to_string(c.reserved) + " promised to writes in flight and " + std::to_string(c.floor) +
                   " it must leave free";
          },
          [](const EmptyIndex& c) {
            return "refusing to collect " + std::to_string(c.blocks) +
                   " block file(s) against an index that holds no files: an index that knows nothing cannot say "
                   "a block is unclaimed, and these bytes may be saves that never shipped. Rebuild the index "
                   "from the backend first";
          },
          [](const Names& c) {
            return "refusing to rename or delete block files by name: " + c.why + ". Nothing was changed";
          },
      },
      case_);
}

bool CacheError::is_out_of_space() const {
  if (as<DiskFull>() != nullptr) return true;
  // Reads the flag taken when the error was wrapped, so the answer does not need the carried error
  // pointer, which may be null.
  if (const Index* i = as<Index>()) return i->error.disk_full;
  if (const Io* io = as<Io>()) return io->error.code == ENOSPC;
  return false;
}

std::string CacheError::described() const {
  if (is_out_of_space()) return "out of space: " + text();
  // A full budget is a limit of the cache and not of the volume, so it gets its own label and
  // is_out_of_space() stays false for it.
  if (as<Full>() != nullptr) return "over budget: " + text();
  return text();
}

}  // namespace pelk::cache
