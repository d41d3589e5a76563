// Writing the texts the mount keeps beside a save: the intent's lines (what parse_intent reads)
// and the note of a parked save (what parse_note reads as Parked). Both programs use these, so the
// daemon's reader and the mount's writer cannot drift apart.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelk::service::stage_files {

// Lines 1 to 6 of an intent: "pelk-landing 2", "drive {id}", "id {n}", "version {n}",
// "parent {n}", "name {the name's UTF-8 bytes as lower-case hex}", each ended by "\n".
std::string intent_head(std::string_view drive, uint64_t id, uint64_t version, uint64_t parent,
                        std::string_view name);

// "session {id in lower-case hex} {staged end in decimal}\n".
std::string session_line(uint64_t session, uint64_t staged_end);

// The line that marks a save whose commit got no answer.
inline constexpr std::string_view kUnknownLine = "unknown\n";

// A parked save's note: the intent head, "unknown\n" when the outcome is unknown, one empty line,
// then the free text for the person.
std::string parked_note(std::string_view drive, uint64_t id, uint64_t version, uint64_t parent, std::string_view name,
                        bool unknown, std::string_view free_text);

}  // namespace pelk::service::stage_files
