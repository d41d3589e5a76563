// What fetching one manifest a batch needs gave: the verified committed row, a refusal (the row is
// not what the feed says it is), or a failure to fetch it at all.
//
// Thread-safety: plain values.
#pragma once

#include <map>
#include <string>

#include "daemon/core/publication/manifest/committed.h"

namespace pelk::adopt {

struct Got {
  enum class Kind { Verified, Refused, Failed };
  Kind kind = Kind::Failed;
  manifest::CommittedRow row;  // when Verified
  std::string reason;          // the refusal's or the failure's sentence
};

// A batch's manifests by manifest key.
using Fetched = std::map<std::string, Got, std::less<>>;

}  // namespace pelk::adopt
