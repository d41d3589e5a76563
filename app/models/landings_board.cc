/*
 * Reads the board into landing lines, dropping a malformed line whole and keeping the others.
 * readLandings loads the file, parseLandings checks and splits the text, and lineOf reads each
 * line. No error is reported, so an unreadable board looks the same as an empty one.
 */
#include "app/models/landings_board.h"

#include <array>
#include <charconv>
#include <optional>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/unicode.h"

namespace pelk::app::models {
namespace {

constexpr size_t kFields = 7;

// Digits only, within 64 bits.
std::optional<uint64_t> unsignedDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  // from_chars stops at the first character that is no digit, so "12x" is refused only by the
  // check on `end`.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<LandingLine> lineOf(std::string_view line) {
  std::array<std::string_view, kFields> fields;
  size_t count = 0;
  // Cuts at most six fields, which leaves the rest of the line, tabs included, to the seventh.
  while (count + 1 < kFields) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields[count++] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[count++] = line;
  if (count != kFields) return std::nullopt;
  auto id = unsignedDecimal(fields[1]), size = unsignedDecimal(fields[2]), prepared = unsignedDecimal(fields[3]);
  auto state = stateOfWord(fields[4]);
  if (!id || !size || !prepared || !state) return std::nullopt;
  // The last value is taken from the state word itself, not from the state it was read as.
  return LandingLine{std::string(fields[0]), *id, *size, *prepared, *state, std::string(fields[5]),
                     std::string(fields[6]), fields[4] == kNeverLandedWord};
}

}  // namespace

std::vector<LandingLine> parseLandings(std::string_view text) {
  std::vector<LandingLine> lines;
  if (!platform::is_valid_utf8(text)) return lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline empties the text; adding 1 to npos would wrap to 0 and the
    // loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (auto read = lineOf(line)) lines.push_back(std::move(*read));
  }
  return lines;
}

std::vector<LandingLine> readLandings(const std::string& path) {
  auto text = platform::read_file(path);
  if (!text.ok()) return {};
  std::vector<LandingLine> lines = parseLandings(*text);
  for (LandingLine& line : lines) {
    struct stat st;
    // For a kept line the reason field is the path of the copy. If it cannot be examined, the line
    // stays without a saved time.
    if (line.state == LandingLine::State::kept && ::stat(line.why.c_str(), &st) == 0) line.savedAt = st.st_mtim.tv_sec;
  }
  return lines;
}

}  // namespace pelk::app::models
