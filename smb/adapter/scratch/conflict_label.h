// The label that names this machine and the moment in the names of conflict copies the daemon
// keeps: "{host}, {yyyy}-{mm}-{dd} {HH}.{MM}.{SS}" in local time, the host name without its
// trailing ".local" suffixes ("studio.local" gives "studio, 2026-03-05 09.07.02"). A host name that
// cannot be read gives a label that begins ", ".
//
// Thread-safety: any threads (gethostname and localtime_r keep no state of ours).
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace pelk::smb::adapter {

// Where the label's parts come from; tests give their own.
struct LabelSources {
  // gethostname(2): fills the buffer, answers 0 or -1.
  std::function<int(char*, size_t)> host_name;
  // The current local time; false when it cannot be had.
  std::function<bool(std::tm&)> local_time;

  static LabelSources system();
};

std::string conflict_label(const LabelSources& sources = LabelSources::system());

}  // namespace pelk::smb::adapter
