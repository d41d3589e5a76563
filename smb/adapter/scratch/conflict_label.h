// The label that names this machine and the moment in the names of conflict copies the daemon
// keeps: "{host}, {yyyy}-{mm}-{dd} {HH}.{MM}.{SS}" in local time, the host name without its
// trailing ".local" suffixes ("studio.local" gives "studio, 2026-03-05 09.07.02"). A host name that
// cannot be read gives a label that begins ", ". A copy given a name of its own to go by
// (platform/device_name.h) is labelled with that name as given, as its restores are.
//
// Thread-safety: any threads (gethostname, getenv and localtime_r keep no state of ours; nothing
// here sets the environment).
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
  // The name the copy was given (the variable's value), null when none; unset: none.
  std::function<const char*()> given_name;

  static LabelSources system();
};

std::string conflict_label(const LabelSources& sources = LabelSources::system());

}  // namespace pelk::smb::adapter
