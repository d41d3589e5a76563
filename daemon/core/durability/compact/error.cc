/*
 * Sorts compaction failures into those that concern one pack and those that stop the pass, and
 * words each one for display. Both methods look only at the variant `what`. A pass asks
 * about_the_pack() first and, when it holds, records display() as the reason the pack was left.
 */
#include "daemon/core/durability/compact/error.h"

#include "platform/overloaded.h"

namespace pelk::compact {

// Defined by exclusion: a case added to the variant counts as a pack problem, and the pass goes on
// past it, unless it is listed here.
bool CompactError::about_the_pack() const {
  return !is<Storage>() && !is<Index>() && !is<Authority>();
}

// The visitor must accept every case, so a new one does not compile until it has a sentence here.
std::string CompactError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const TwoPlacements& e) {
            return "two manifests place different blocks at " + e.pack + "@" + std::to_string(e.offset) +
                   "; nothing moved";
          },
          [](const Unopenable& e) {
            return e.pack + "@" + std::to_string(e.offset) + " does not open under its block hash; nothing moved";
          },
          [](const ManifestUnreadable& e) {
            return "a manifest referencing the pack could not be read, so nothing moved: " + e.detail;
          },
          [](const NothingLive& e) { return "no manifest uses any byte of " + e.pack; },
          [](const Foreign& e) { return e.pack + " is another Mac's pack; only the Mac that wrote it compacts it"; },
          [](const Chain& e) {
            return e.pack + "@" + std::to_string(e.offset) + " is " + std::to_string(kMaxHops) +
                   " relocations from where a manifest names it, as far as a reader follows; nothing moved";
          },
          [](const Storage& e) { return "compaction storage: " + e.error.text(); },
          [](const Index& e) { return "compaction index: " + e.error.display(); },
          [](const Authority& e) { return "compaction authority: " + e.text; },
      },
      what);
}

}  // namespace pelk::compact
