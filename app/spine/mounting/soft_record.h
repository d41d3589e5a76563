// The soft-mount record: "smb/mounted-soft-" + the last eight characters of a drive id in the
// group container holds exactly the path at which this application mounted the drive's share as a
// soft mount (one that gives up on a silent server). The watch that forces a dead mount off and
// the eject read it; a mount that ends mounted writes it; nothing deletes it. The older shared
// record "smb/mounted-soft" is read, never written.
//
// Thread-safety: no shared state; each call reads or replaces files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/app_places.h"

namespace pelk::mounting {

// Writes the record (its folder made first); none on success, else the reason.
std::optional<std::string> recordSoftMount(const desktop::AppPlaces& places, std::string_view drive_id,
                                           const std::string& path);

// Whether the drive's record or the shared one, trimmed, equals path.
bool isRecordedSoft(const desktop::AppPlaces& places, std::string_view drive_id, const std::string& path);

}  // namespace pelk::mounting
