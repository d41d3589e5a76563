// The records of single files as the daemon reports them (search hits, versions, trash items,
// readiness, saves still owed, an item's name), the payloads that ask for them, and the decoders of
// the replies. A decoder answers nothing on a field that does not fit, a text that runs past the
// body, a count the body cannot hold, or (where exact) bytes left after the last field.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/spine/daemon/wire_text.h"

namespace pelk::app {

struct SearchHit {
  uint64_t fileID = 0;
  uint64_t parent = 0;
  uint64_t size = 0;
  uint64_t mtime = 0;  // Unix milliseconds
  uint8_t flags = 0;   // 0x01 folder; files: 0x04 kept offline, 0x08 all here, 0x10 owed, 0x20 pin failed, 0x80 uploading elsewhere
  std::string name;
  bool operator==(const SearchHit&) const = default;
};

struct FileVersion {
  uint64_t id = 0;
  uint64_t size = 0;
  uint64_t written = 0;    // Unix milliseconds
  uint64_t displaced = 0;  // Unix milliseconds; 0 for the current content
  uint64_t expires = 0;    // Unix seconds; 0 for the current content
  uint8_t flags = 0;       // 0x01 the current content
  std::string actor;
  bool operator==(const FileVersion&) const = default;
};

struct Retained {
  uint64_t fileID = 0;
  uint64_t size = 0;
  uint64_t deletedAt = 0;  // Unix milliseconds
  uint64_t expires = 0;    // Unix seconds
  uint8_t reason = 0;
  uint8_t flags = 0;  // 0x01 a folder, 0x02 kept as a conflict
  std::string actor;
  std::string path;
  uint64_t holds = 0;
  bool operator==(const Retained&) const = default;
};

struct Readiness {
  uint64_t files = 0;
  uint64_t ready = 0;
  uint64_t unpinned = 0;
  uint64_t incomplete = 0;
  uint64_t damaged = 0;
  uint64_t missingBytes = 0;
  bool complete = false;
  bool cannotVerify = false;
  uint64_t passes = 0;
  std::optional<double> sinceLastPass;  // seconds
  bool operator==(const Readiness&) const = default;
};

struct Saving {
  uint64_t fileID = 0;
  uint64_t since = 0;
  bool operator==(const Saving&) const = default;
};

struct SearchPage {
  uint64_t next = 0;
  std::vector<SearchHit> hits;
  bool operator==(const SearchPage&) const = default;
};
struct VersionList {
  uint64_t retentionSeconds = 0;
  bool more = false;
  std::vector<FileVersion> versions;
  bool operator==(const VersionList&) const = default;
};
struct TrashList {
  uint64_t retentionSeconds = 0;
  bool more = false;
  std::vector<Retained> items;
  bool operator==(const TrashList&) const = default;
};
struct Restored {
  uint64_t id = 0;
  std::string path;
  bool operator==(const Restored&) const = default;
};

// search (24): scope, after, limit, then the query cut at a character boundary.
Bytes searchRequest(std::string_view query, uint64_t scope, uint64_t after, uint64_t limit);
// versions (33): the limit, then the path.
Bytes versionsRequest(std::string_view path, uint64_t limit);
// restoreVersion (34) and trashRestore (27): the id, then the label.
Bytes idAndLabelRequest(uint64_t id, std::string_view label);
// trashRestoreTo (46): the id, 0 (restore as a copy), the destination and the label.
Bytes restoreToRequest(uint64_t id, std::string_view destination, std::string_view label);

std::optional<SearchPage> decodeSearchReply(BodyView body);
std::optional<VersionList> decodeVersions(BodyView body);
std::optional<Restored> decodeRestored(BodyView body);
std::optional<TrashList> decodeTrashList(BodyView body);
std::optional<std::string> decodeTrashRestored(BodyView body);
std::optional<Readiness> decodeReadiness(BodyView body);
std::optional<std::vector<Saving>> decodeU64Pairs(BodyView body);
std::optional<std::string> nameFromMetadata(BodyView body);

}  // namespace pelk::app
