/*
 * Stores a mount path in a small file per drive and later tells whether a given path matches it,
 * reporting write failures as text rather than throwing.
 */
#include "app/spine/mounting/soft_record.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::mounting {

std::optional<std::string> recordSoftMount(const desktop::AppPlaces& places, std::string_view drive_id,
                                           const std::string& path) {
  auto claimed = places.shared().claim_group();
  if (!claimed.ok()) return "no app group container";
  const std::string folder = places.smbFolder();
  // EEXIST passes because later mounts find the folder already there; mkdir makes one level only,
  // so its parent must exist.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return IoError::last("mkdir " + folder).text;
  auto put = platform::replace_file(places.mountedSoftRecord(drive_id), path, 0600);
  if (!put.ok()) return put.error().text;
  return std::nullopt;
}

bool isRecordedSoft(const desktop::AppPlaces& places, std::string_view drive_id, const std::string& path) {
  // A missing or unreadable record counts as no match, so the shared one still gets its turn.
  for (const std::string& record : {places.mountedSoftRecord(drive_id), places.mountedSoftShared()}) {
    auto text = platform::read_file(record);
    if (text.ok() && platform::trim_white_space(*text) == path) return true;
  }
  return false;
}

}  // namespace pelk::mounting
