// WaitingFaults: which waiting drives' key-envelope faults were already said. The application asks
// for the list of waiting drives every few seconds while one waits, and a fault that lasts (an
// envelope that cannot be read, or does not parse) would otherwise be logged on every ask. A
// drive's fault is said when it is new (the first, or another than its last), and again after its
// envelope was read well in between.
//
// Thread-safety: one lock guards the record; connection threads call it at once.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "daemon/service/serve/log/once_per_cause.h"

namespace pelk::service::handover {

class WaitingFaults {
 public:
  // True when `cause` is not the fault said last for the drive at `root`: say it now.
  bool news(const std::string& root, std::string_view cause);
  // The drive's envelope was read and parsed: its next fault is news whatever it is.
  void read_well(const std::string& root);

 private:
  std::mutex lock_;
  std::map<std::string, OncePerCause> said_;  // by the drive's root, one per waiting drive at most
};

// The daemon's one record, shared by every connection.
WaitingFaults& waiting_faults();

}  // namespace pelk::service::handover
