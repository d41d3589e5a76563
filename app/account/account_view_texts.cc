/*
 * Builds the account views' sentences and lists from values passed in, keeping no state. Codes are
 * counted and split by character rather than by byte, through one shared helper, so the shown,
 * spoken and mismatch texts agree on what six characters means.
 */
#include "app/account/account_view_texts.h"

#include <unicode/utf8.h>

#include <algorithm>

#include "app/account/approval_code.h"

namespace pelk::app::account {
namespace {

// The code's characters (Unicode scalars; an ill-formed byte counts as one).
std::vector<std::string_view> charactersOf(std::string_view text) {
  // The pieces are views into the caller's text and must not outlive it.
  std::vector<std::string_view> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT moves i forward even on ill-formed input, so the loop ends and every byte lands in
    // some piece; c itself is not used.
    U8_NEXT(bytes, i, length, c);
    out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return out;
}

}  // namespace

std::string shownApprovalCode(std::string_view code) {
  const auto characters = charactersOf(code);
  if (characters.size() != 6) return std::string(code);
  std::string shown;
  for (size_t i = 0; i < characters.size(); ++i) {
    if (i == 3) shown += ' ';
    shown += characters[i];
  }
  return shown;
}

std::string spokenApprovalCode(std::string_view code) {
  std::string spoken = "Code";
  for (std::string_view c : charactersOf(code)) {
    spoken += ' ';
    spoken += c;
  }
  return spoken;
}

std::string wrongCodeSentence(const std::string& deviceName) {
  return "That isn't the code on " + deviceName + ". Type the six characters it shows.";
}

std::optional<std::string> codeMismatchLine(const Approvals::Pending& device, std::string_view typed) {
  // Length is counted after normalising, so separators typed along with the code do not bring the
  // sentence up early. Seven characters still reach the comparison and are reported as wrong.
  if (charactersOf(normalizeApprovalCode(typed)).size() < 6 || Approvals::codeMatches(device, typed)) return std::nullopt;
  return wrongCodeSentence(device.name);
}

std::string askForCodeLine(const Approvals::Pending& device) {
  return "Ask " + device.email + " for the code on " + device.name + ". If nobody is setting up a device, decline it.";
}

std::vector<std::string> shownResultIDs(const std::map<std::string, std::string>& results,
                                        const std::optional<std::vector<Approvals::Pending>>& pending) {
  std::vector<std::string> ids;
  for (const auto& [id, sentence] : results) {
    // Without a pending list nothing counts as waiting, so every result is listed.
    const bool waiting = pending && std::any_of(pending->begin(), pending->end(),
                                                [&](const Approvals::Pending& p) { return p.id == id; });
    if (!waiting) ids.push_back(id);
  }
  return ids;  // a map's keys come in ascending order
}

}  // namespace pelk::app::account
