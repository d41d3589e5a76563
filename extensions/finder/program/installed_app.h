// InstalledApp: the pelkDrive this machine installed, as the trust file names it (its
// com.omberlux.pelkos line), for the file manager's extension. Links go to it: delivered to its
// link socket when it runs, otherwise it is started with the link as its one argument (no shell).
// And only it may say yes to a make-online-only question: the question's token travels through the
// application's arguments, which every program of the person can read, so a yes from any other
// process could free space without the person's say.
//
// Thread-safety: any thread; the value is read once and never changes.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "daemon/service/serve/peer/trust_choice.h"

namespace pelk::finder {

class InstalledApp {
 public:
  // From the trust its daemon holds peers to (the administrator's file where it is, else the
  // person's); none when that names no application. Where the trust names several copies' programs
  // (an administrator's file keeps the lines of every copy installed), the one of `ownCopy` (the
  // copy folder of the program asking, as spine::copyFolderOfProgram gives it) is taken, else the
  // first: a person's own copy must not hand its links and questions to another copy's program.
  static std::optional<InstalledApp> fromTrust(const peer::ChosenTrust& trust, std::string* why = nullptr,
                                               const std::optional<std::string>& ownCopy = std::nullopt);
  InstalledApp(std::string program, std::array<uint8_t, 32> digest, std::string runtimeFolder);

  const std::string& program() const { return program_; }

  // Delivered to the running application, or the application started with it.
  bool open(const std::string& link) const;
  // Whether the process runs the installed program (same file, same contents).
  bool runsIn(pid_t pid) const;

 private:
  std::string program_;
  std::array<uint8_t, 32> digest_{};
  std::string runtimeFolder_;
};

}  // namespace pelk::finder
