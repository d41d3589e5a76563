// The change-feed source a convergence pass reads: pages of the drive's feed after a cursor, and
// the heads (every file's current version) page by page when the feed cannot be followed.
//
// Thread-safety: the records are plain values; a Source is used by one pass on one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/fetch/reach/fault.h"
#include "platform/result.h"

namespace pelk::adopt {

// One record of a feed page or of a heads page.
struct Change {
  std::string public_id;                    // the file's public id ("file")
  uint64_t version = 0;                     // the version the authority accepted
  bool tombstone = false;                   // the version deletes the file
  std::optional<std::string> manifest_key;  // object key of the version's sealed manifest
  uint64_t seq = 0;                         // position in the drive's feed
  std::optional<uint64_t> first_seq;        // position of the file's first version
  std::string device;                       // publishing device; empty in heads pages

  bool operator==(const Change&) const = default;
};

// One page of the change feed.
struct Page {
  std::vector<Change> changes;  // in feed order
  std::string cursor;           // the position after this page, handed back unchanged
  bool more = false;            // more changes follow the cursor
};

// One page of the heads walk.
struct Heads {
  std::vector<Change> heads;         // one per file, device empty
  std::string as_of;                 // the feed position the heads are current as of
  std::optional<std::string> next;   // where the following page starts; absent on the last
};

// Why the source gave no page: the kind of failure and its sentence.
struct SourceError {
  reach::Fault fault = reach::Fault::Content;
  std::string message;
};

class Source {
 public:
  virtual ~Source() = default;
  // The page after cursor (the start of the feed without one); nothing when the feed no longer
  // holds the cursor ("gone": the pass must walk the heads).
  virtual Result<std::optional<Page>, SourceError> changes(
      const std::optional<std::string>& cursor) = 0;
  // The heads page after `after` (the first page without one).
  virtual Result<Heads, SourceError> heads(const std::optional<std::string>& after) = 0;
};

}  // namespace pelk::adopt
