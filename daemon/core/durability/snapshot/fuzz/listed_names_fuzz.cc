// The names a listing of the drive's snapshot folder shows, one key a line (a line that starts
// with "!" is a key outside the folder). A listing vouches for nothing: what it yields is at most
// 64 candidates, highest generation first, each in range and named canonically by the same
// generation and id.
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/candidates.h"
#include "testing/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelk::snapshot;
  using pelk::fuzz::check;
  constexpr std::string_view kFolder = "d/drv/snapshots/ns/";
  std::string_view text = pelk::fuzz::text(data, size);
  std::vector<Entry> listed;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Every third entry claims more than a body may hold.
    const uint64_t len = listed.size() % 3 == 2 ? kMaxBodyBytes + listed.size() : kMinBodyBytes + listed.size();
    if (line.starts_with('!')) listed.push_back({std::string(line.substr(1)), len});
    else listed.push_back({std::string(kFolder) + std::string(line), len});
    if (auto one = parse_listed_name(line, len)) {
      check(line.size() == kListedNameChars, "a listed name of the wrong length was read");
      check(parse_listed_name(body_name(one->generation, one->id), len) == one,
            "a listed name reads otherwise than its canonical form");
    }
  }
  const std::vector<Candidate> candidates = candidates_from_listing(listed, kFolder);
  check(candidates.size() <= kMaxListedCandidates, "more candidates than a listing may yield");
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    check(c.generation >= 1 && c.generation <= kMaxGeneration, "a listed generation is out of range");
    check(c.len <= kMaxBodyBytes, "a listed body claims more than a body may hold");
    check(!c.digest && !c.at, "a listing vouched for a digest or a time");
    if (i > 0) check(candidates[i - 1].generation >= c.generation, "listed candidates out of order");
  }
  return 0;
}
