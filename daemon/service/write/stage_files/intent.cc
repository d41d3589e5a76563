/*
 * Reads an intent by taking its lines in one fixed order through a single cursor, so the first
 * line that is absent, out of place or malformed decides the error's words. Drive (format 2),
 * numbers and name are required and fail the parse. The session line is optional and drops out
 * silently when it does not parse. The unknown mark is looked for last, over the whole text and
 * apart from the cursor.
 */
#include "daemon/service/write/stage_files/intent.h"

#include <vector>

#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/write/stage_files/plain_text.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::service::stage_files {
namespace {

std::string no(std::string_view key) { return "its intent has no " + std::string(key); }

// A byte written as two hexadecimal digits. The number reader would take "+f" for 0x0f; a name's
// pair is digits only, so a sign there is a torn or foreign name, not a byte.
std::optional<uint8_t> hex_pair(std::string_view pair) {
  if (pair.size() != 2 || pair[0] == '+') return std::nullopt;
  auto v = unsigned_number(pair, 16);
  if (!v.ok()) return std::nullopt;
  return static_cast<uint8_t>(*v);
}

// An odd length is refused first, so substr(i, 2) yields a full pair each time. "6162" gives "ab",
// and empty input gives an empty name, which is accepted.
std::optional<std::string> hex_bytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    std::optional<uint8_t> byte = hex_pair(hex.substr(i, 2));
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

// Splits at the first space only: "1a2b  4096" leaves " 4096" for the second number, whose leading
// space the number reader refuses, so there is no session.
std::optional<StagedSession> staged_session(std::string_view value) {
  const size_t space = value.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  auto id = unsigned_number(value.substr(0, space), 16);
  auto staged = unsigned_number(value.substr(space + 1), 10);
  if (!id.ok() || !staged.ok()) return std::nullopt;
  return StagedSession{*id, *staged};
}

}  // namespace

bool drive_id_ok(std::string_view text) { return valid_drive_id(text); }

Result<Intent, std::string> parse_intent(std::string_view text) {
  const std::vector<std::string_view> all = lines(text);
  size_t at = 0;
  auto next = [&]() -> std::optional<std::string_view> {
    if (at >= all.size()) return std::nullopt;
    return all[at++];
  };

  std::optional<std::string_view> head = next();
  if (!head || (*head != "pelk-landing 1" && *head != "pelk-landing 2")) {
    return Err(std::string("its intent is not one this adapter writes"));
  }
  Intent intent;
  if (*head == "pelk-landing 2") {
    std::optional<std::string_view> line = next();
    std::optional<std::string_view> drive = line ? keyed(*line, "drive") : std::nullopt;
    if (!drive) return Err(no("drive"));
    if (!drive_id_ok(*drive)) return Err("its intent names " + platform::quoted(*drive) + ", which is not a drive id");
    intent.drive = std::string(*drive);
  }
  // A line with another key is used up and reported as this key missing: "parent 3" where the
  // version is due gives "its intent has no version".
  for (auto [key, field] : {std::pair{"id", &intent.id}, {"version", &intent.version}, {"parent", &intent.parent}}) {
    std::optional<std::string_view> line = next();
    std::optional<std::string_view> value = line ? keyed(*line, key) : std::nullopt;
    if (!value) return Err(no(key));
    auto number = unsigned_number(*value, 10);
    if (!number.ok()) return Err(std::string(*value) + ": " + number.error());
    *field = *number;
  }
  std::optional<std::string_view> line = next();
  std::optional<std::string_view> hex = line ? keyed(*line, "name") : std::nullopt;
  if (!hex) return Err(no("name"));
  std::optional<std::string> name = hex_bytes(*hex);
  if (!name) return Err(std::string("its intent's name is not hex"));
  if (!platform::is_valid_utf8(*name)) return Err(std::string("its intent's name is not UTF-8"));
  intent.name = std::move(*name);

  // Only the line right after the name can be the session; a session line further down is ignored.
  if (std::optional<std::string_view> last = next()) {
    if (std::optional<std::string_view> value = keyed(*last, "session")) intent.session = staged_session(*value);
  }
  for (std::string_view l : all) intent.unknown = intent.unknown || l == "unknown";
  return intent;
}

}  // namespace pelk::service::stage_files
