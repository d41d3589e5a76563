// The last-seen record, "snapshot-head" in the drive root, which anything of the user's may have
// written. A text either holds no record or one whose written line reads back as the same record.
#include "daemon/core/durability/snapshot/last_seen.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::snapshot;
  auto seen = parse_last_seen(pelk::fuzz::text(data, size));
  if (!seen) return 0;
  const std::string line = last_seen_line(*seen);
  pelk::fuzz::check(line.size() <= 20 + 1 + 64 + 1 && line.back() == '\n', "a record's line is not one short line");
  pelk::fuzz::check(parse_last_seen(line) == seen, "a record does not read back as written");
  return 0;
}
