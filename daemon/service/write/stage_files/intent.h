// The intent file (".land") the mount keeps beside the scratch copy of a save it is landing: which
// item of which drive the save is for. The daemon only reads it; after a crash it may be torn, and
// anyone who can write the staging folder can plant one, so every malformed form is refused with
// the words of its first fault.
//
// Layout, one line each, in this order: "pelk-landing 1" or "pelk-landing 2"; (format 2 only)
// "drive {id}"; "id {decimal}"; "version {decimal}"; "parent {decimal}"; "name {hex of the
// name's UTF-8 bytes}"; optionally "session {hex id} {decimal bytes staged}". Later lines are
// ignored, but a line "unknown" anywhere marks the save's outcome unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace pelk::service::stage_files {

struct StagedSession {
  uint64_t id = 0;
  uint64_t staged = 0;  // bytes already staged
  bool operator==(const StagedSession&) const = default;
};

struct Intent {
  std::optional<std::string> drive;  // format 2 only
  uint64_t id = 0;
  uint64_t version = 0;
  uint64_t parent = 0;
  std::string name;
  std::optional<StagedSession> session;
  bool unknown = false;
};

// Exactly 26 characters of lower-case Crockford base 32 ("0123456789abcdefghjkmnpqrstvwxyz").
bool drive_id_ok(std::string_view text);

// The intent, or the first fault's words: "its intent is not one this adapter writes", "its intent
// has no {key}", "its intent names {quoted}, which is not a drive id", "{value}: {why the number
// does not parse}", "its intent's name is not hex", "its intent's name is not UTF-8".
Result<Intent, std::string> parse_intent(std::string_view text);

}  // namespace pelk::service::stage_files
