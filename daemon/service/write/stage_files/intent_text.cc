/*
 * Builds the texts in the line order parse_intent expects; parked_note starts from intent_head, so
 * a note opens with a complete head. The drive goes in as given, but the name goes in as hex, so a
 * newline in it cannot break the lines.
 */
#include "daemon/service/write/stage_files/intent_text.h"

#include <cstdio>

namespace pelk::service::stage_files {

std::string intent_head(std::string_view drive, uint64_t id, uint64_t version, uint64_t parent,
                        std::string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(name.size() * 2);
  for (unsigned char byte : name) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  return "pelk-landing 2\ndrive " + std::string(drive) + "\nid " + std::to_string(id) + "\nversion " +
         std::to_string(version) + "\nparent " + std::to_string(parent) + "\nname " + hex + "\n";
}

std::string session_line(uint64_t session, uint64_t staged_end) {
  // 64 bits need at most 16 hex digits and a terminator.
  char id[24];
  std::snprintf(id, sizeof id, "%llx", static_cast<unsigned long long>(session));
  return "session " + std::string(id) + " " + std::to_string(staged_end) + "\n";
}

std::string parked_note(std::string_view drive, uint64_t id, uint64_t version, uint64_t parent, std::string_view name,
                        bool unknown, std::string_view free_text) {
  std::string note = intent_head(drive, id, version, parent, name);
  if (unknown) note += kUnknownLine;
  // parse_note cuts the intent here, so "unknown" in the free text does not count.
  note += "\n";
  note += free_text;
  return note;
}

}  // namespace pelk::service::stage_files
