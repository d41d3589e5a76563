// The note (".txt") the mount leaves beside a save it parked (".part") when the save could not be
// committed. Its first line says what it is: an intent copied in whole ("pelk-landing 2"), a
// parked save ("save for {name} (parent id {n}, file id {n}, base content version {n})", its
// second line possibly saying the commit's outcome is unknown), or a copy kept for the person
// ("kept for you: {name}", then "file id {n}"). Anything else, a torn note included, is not
// recognised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "daemon/service/write/stage_files/intent.h"

namespace pelk::service::stage_files {

// The unknown-outcome line of a parked save.
inline constexpr std::string_view kUnknownOutcome =
    "a commit did not come back with an answer, so whether it landed is UNKNOWN.";

struct ParkedSave {
  std::string name;
  uint64_t parent = 0;
  uint64_t file = 0;
  uint64_t base_version = 0;
  bool unknown = false;
};

struct KeptCopy {
  std::string name;
  uint64_t file = 0;
};

struct Unrecognised {};

// An intent copied into the note, kept with its parse, which may have failed.
using EmbeddedIntent = Result<Intent, std::string>;

using Note = std::variant<EmbeddedIntent, ParkedSave, KeptCopy, Unrecognised>;

Note parse_note(std::string_view text);

}  // namespace pelk::service::stage_files
