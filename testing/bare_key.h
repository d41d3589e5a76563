// A drive root put back in the form every drive had before key envelopes: the bare 32-byte `key`
// and no `key.envelope`. A drive's first open seals its bare key into an envelope that only a key
// the app hands down opens again; tests and tools that open a drive again without the app put it
// back first.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace pelk::testing {

inline bool bare_drive_key(const std::string& root, char fill) {
  ::unlink(platform::join(root, "key.envelope").c_str());
  return platform::replace_file(platform::join(root, "key"), std::string(32, fill)).ok();
}

}  // namespace pelk::testing
