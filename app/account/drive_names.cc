/*
 * Cleans a name as it was typed and turns it into either a complaint or the request that creates
 * the drive. The check and the request both start from driveNameTrimmed, so the name that was
 * judged is the name that is sent. newDriveCall runs no check of its own, so its caller must have
 * asked driveNameProblem.
 */
#include "app/account/drive_names.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/spine/names/windows_name.h"
#include "platform/unicode.h"

namespace pelk::app::account {
namespace {

bool spaceOrTab(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

std::string horizontalSpaceTrimmed(std::string_view typed) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(typed.data());
  const auto length = static_cast<int32_t>(typed.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (!spaceOrTab(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, 0, previous, c);
    if (!spaceOrTab(c)) break;
    end = previous;
  }
  return std::string(typed.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string driveNameTrimmed(std::string_view typed) { return platform::to_nfc(horizontalSpaceTrimmed(typed)); }

std::optional<std::string> driveNameProblem(std::string_view typed) {
  const std::string name = driveNameTrimmed(typed);
  // Counted after composing: an e with a separate accent is three bytes as typed and two here.
  if (name.size() > 20) return "Drive names can be up to 20 characters. Accented letters and emoji count as more than one.";
  if (name.starts_with(".")) return "A drive name can't start with a dot.";
  // Comes before the Windows check, so that a field left blank shows no complaint.
  if (name.empty()) return std::nullopt;
  return WindowsName::check(name, WindowsName::Kind::drive);
}

ControlPlane::Call newDriveCall(const std::string& orgID, std::string_view name, const std::string& whoCanOpen) {
  return {"POST", "/v1/orgs/" + orgID + "/drives", {{"display_name", driveNameTrimmed(name)}, {"who_can_open", whoCanOpen}}};
}

}  // namespace pelk::app::account
