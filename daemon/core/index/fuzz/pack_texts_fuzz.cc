// The texts the index keeps of packs: the packs text of an outbox op (names with the byte ranges
// each file uses) and a compaction ask's ranges and versions texts. The selector byte picks the
// reader. What a text reads as writes back to a text that reads the same; a packs text's ranges
// are there for every pack or for none.
#include "daemon/core/index/outbox/packs_text.h"
#include "daemon/core/index/ship/packs.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pelk::fuzz::check;
  const auto [selector, rest] = pelk::fuzz::split(data, size);
  const std::string_view text = pelk::fuzz::text(rest.data(), rest.size());
  switch (selector % 3) {
    case 0: {
      const pelk::outbox::PackList list = pelk::outbox::packs_of(text);
      check(list.ranges.empty() || list.ranges.size() == list.packs.size(), "ranges for only some packs");
      bool named = true;
      for (size_t i = 0; i < list.packs.size(); ++i) {
        check(list.packs[i].find_first_of(" \n") == std::string::npos, "a pack name holds a blank or a line end");
        if (!list.ranges.empty()) check(!list.ranges[i].empty(), "a pack kept an empty list of ranges");
        named = named && !list.packs[i].empty();
      }
      // An unnamed pack without ranges writes as an empty line, which a reader skips; no op names
      // a pack without a name.
      if (named || !list.ranges.empty()) {
        check(pelk::outbox::packs_of(pelk::outbox::packs_text(list.packs, list.ranges)) == list,
              "a packs text does not read back as written");
      }
      break;
    }
    case 1: {
      auto ranges = pelk::index::parse_ranges(text);
      if (ranges) check(pelk::index::parse_ranges(pelk::index::ranges_text(*ranges)) == ranges,
                        "a ranges text does not read back as written");
      break;
    }
    default: {
      auto versions = pelk::index::parse_versions(text);
      if (versions) check(pelk::index::parse_versions(pelk::index::versions_text(*versions)) == versions,
                          "a versions text does not read back as written");
      break;
    }
  }
  return 0;
}
