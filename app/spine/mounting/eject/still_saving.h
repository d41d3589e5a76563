// The words that explain an eject waiting for a save: who is still saving which file, since when,
// and how many more files are saving, with what Wait and Eject anyway do.
// Thread-safety: stillSavingText is pure; stillSavingNotice blocks on the daemon and lsof.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/mounting/eject/open_file_holders.h"

namespace pelk::mounting {

struct SavingNotice {
  std::string title;
  std::string detail;
  bool operator==(const SavingNotice&) const = default;
};

// From the saving writes (none: no notice), the holders (the first writing a named file is named,
// by `name_of` its pid and command), and the share.
using ApplicationNamer = std::function<std::string(int32_t pid, const std::string& command)>;
std::optional<SavingNotice> stillSavingText(const std::vector<DriveActivity::Write>& saving,
                                            const std::vector<OpenFileHolder>& holders, const ApplicationNamer& name_of,
                                            const std::string& share);

// The notice for a drive now: its activity (0.25 s), its saving writes, and lsof's holders.
std::optional<SavingNotice> stillSavingNotice(const std::string& socket_path, const std::string& mount_path,
                                              const std::string& share);

}  // namespace pelk::mounting
