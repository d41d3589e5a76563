/*
 * Keeps one table of disk calls for the process, never destroyed, and words I/O errors for the
 * log.
 */
#include "daemon/service/workers/away/disk_calls.h"

#include <cstring>

namespace pelk::service::away {

DiskCalls& disk_calls() {
  static DiskCalls* calls = new DiskCalls();
  return *calls;
}

std::string kind_of(const IoError& error) { return error.code != 0 ? std::strerror(error.code) : error.text; }

}  // namespace pelk::service::away
