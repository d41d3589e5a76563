// The note (".txt") the mount leaves beside a save it keeps in a "recovery" folder (".part"). Its
// first line says what it is:
// - "pelk-landing 2": a parked save, whose note begins with the save's intent (up to the first
//   empty line), then free text for the person;
// - "kept for you: {name}": a copy kept for the person, never landed again; the second line
//   "file id {n}, ..." gives the file when it is there;
// - "save for {name} (parent id {n}, file id {n}, base content version {n})": a parked save of
//   an earlier build, its second line possibly saying the commit's outcome is unknown.
// Anything else, a torn note or a parked note whose intent does not read, is not recognised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "daemon/service/write/stage_files/intent.h"

namespace pelk::service::stage_files {

// The unknown-outcome line of an earlier build's parked save.
inline constexpr std::string_view kUnknownOutcome =
    "a commit did not come back with an answer, so whether it landed is UNKNOWN.";

struct Parked {
  Intent intent;
};

struct Kept {
  std::optional<uint64_t> file;  // absent when the note does not say
  std::string name;
};

struct Legacy {
  std::string name;
  uint64_t parent = 0;
  uint64_t file = 0;
  uint64_t base_version = 0;
  bool unknown = false;
};

struct Unrecognised {};

using Note = std::variant<Parked, Kept, Legacy, Unrecognised>;

Note parse_note(std::string_view text);

}  // namespace pelk::service::stage_files
