// The "walk owed" marker, "rebuild.reconcile" in the drive root. Whatever it holds still owes the
// walk; a set-aside folder read from it is one of this root's quarantine folders, never a path
// that climbs out, and what is read composes back to a marker that reads the same.
#include "daemon/core/durability/rebuild/owed_walk.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::rebuild;
  using pelk::fuzz::check;
  const OwedWalk owed = parse_owed_walk(pelk::fuzz::text(data, size));
  if (owed.set_aside) {
    check(owed.set_aside->starts_with("unreconciled/"), "a set-aside folder outside the quarantine was read");
    check(owed.set_aside->find("..") == std::string::npos, "a set-aside folder that climbs out was read");
    check(owed.set_aside->find('\n') == std::string::npos, "a set-aside folder holds a line break");
  } else {
    check(!owed.index_kept, "an index was kept with no folder to keep it in");
  }
  const OwedWalk again = parse_owed_walk(compose(owed));
  check(again.source == owed.source && again.set_aside == owed.set_aside && again.index_kept == owed.index_kept,
        "a marker does not read back as composed");
  return 0;
}
