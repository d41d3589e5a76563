// What the drive must hold once every save the driver acknowledged has settled, file by file of
// the campaign's set. A save that lands installs one new content version of its file, and nothing
// else in the campaign does, so:
// - the file holds the bytes of its newest acknowledged save, or of a save made after it whose
//   acknowledgement the kill cut off;
// - the versions the file went through since it was made are no fewer than the saves that must
//   have landed (every acknowledged one, and every one a landing told a version of) and no more
//   than the saves promised for it;
// - the versions the landings told are one per save: a save never told two, two saves never told
//   the same, and an older save's is below a newer one's (a later save of a file lands after it);
// - the daemon's log says each save's copy was installed at most once;
// - a save whose CLOSE was answered that it could not be made safe is never what the file holds,
//   and no landing told a version of it (an empty file, or part of a save cut off by a kill, holds
//   bytes no save promised, unless it is the empty file as the campaign made it);
// and beside them, in the root folder, no other item: with a single writer, a conflict copy means
// a save was taken for another's. Each failure is one sentence naming the save (its key and size).
//
// Thread-safety: one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/campaign/drive_reader.h"
#include "tools/campaign/heard_saves.h"

namespace pelk::campaign {

struct CampaignFile {
  DriveFile file;
  uint64_t made_at = 0;  // its content version when it was made, empty
};

// How often the daemon's log says it installed each staged copy, by install_key. A copy's file
// name alone does not tell saves apart: it is made of the writing process's id, which a later run
// of the driver may be given again, and a counter that starts again with it.
std::map<std::string, int> installs_by_copy(const std::string& daemon_log);
// The key of an install of the copy at `copy_path` holding `size` bytes onto file `file`.
std::string install_key(std::string_view copy_path, uint64_t size, uint64_t file);

// `daemon_log`: everything the daemon logged in all its runs.
std::vector<std::string> check_drive(DriveReader& reader, const std::vector<CampaignFile>& files,
                                     const std::map<std::string, HeardSave>& saves, const std::string& daemon_log);

}  // namespace pelk::campaign
