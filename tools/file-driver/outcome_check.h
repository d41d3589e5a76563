// What became of each save of the file campaign, once a round settled, beside what drive_check.h
// checks of the files: a save whose CLOSE answered success was installed (the daemon's log says
// its copy was, or a landing told its version) and is not parked; a save whose CLOSE answered an
// error either landed (the same evidence) or is parked with its note (a copy in recovery/ holding
// its bytes, beside a parked note naming its file), never both. Each failure is one sentence
// naming the save (its key and size).
//
// Thread-safety: one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/campaign/heard_saves.h"

namespace pelk::file_campaign {

class OutcomeCheck {
 public:
  // `folder`: the drive's scratch folder.
  explicit OutcomeCheck(std::string folder) : folder_(std::move(folder)) {}

  void check(const std::map<std::string, campaign::HeardSave>& saves, const std::string& daemon_log,
             std::vector<std::string>& failures);

 private:
  struct ParkedCopy {
    uint64_t size = 0;
    std::string digest;
    bool noted = false;  // a parked note naming the file stands beside it
    uint64_t file = 0;
  };
  // The parked copies by digest, each read once (by name and size).
  std::map<std::string, ParkedCopy> parked_by_digest();

  std::string folder_;
  std::map<std::pair<std::string, uint64_t>, ParkedCopy> read_;
};

}  // namespace pelk::file_campaign
