#include "daemon/core/index/blocks/object_tests.h"

namespace pelk::index {

namespace {
// A location whose pack is neither claimed by payload collection nor an unpromoted staged pack.
std::string usable_location(std::string_view a) {
  std::string o(a);
  return "EXISTS (SELECT 1 FROM locations l WHERE l.hash = " + o +
         ".hash AND NOT EXISTS (SELECT 1 FROM payload_claims pc WHERE pc.okey = l.okey) "
         "AND NOT EXISTS (SELECT 1 FROM staged_packs sp WHERE sp.okey = l.okey AND sp.promoted = 0))";
}
}  // namespace

std::string backed_test(std::string_view a) {
  std::string o(a);
  // On layout 2 a located block still needs this copy while a file mapping it owes its manifest,
  // or is a displaced version whose manifest was never published.
  std::string owed_on_layout_2 =
      "(EXISTS (SELECT 1 FROM drive_layout) AND EXISTS (SELECT 1 FROM blocks bb JOIN files ff ON ff.id = bb.file_id "
      "WHERE bb.hash = " + o + ".hash AND (EXISTS (SELECT 1 FROM manifest_dirty md WHERE md.id = ff.id) "
      "OR (ff.displaced IS NOT NULL AND NOT EXISTS (SELECT 1 FROM published_rows pr "
      "WHERE pr.id = ff.id AND pr.generation = ff.generation)))))";
  return "((" + usable_location(a) + " AND NOT " + owed_on_layout_2 + ") OR NOT EXISTS (SELECT 1 FROM blocks bm " +
         "WHERE bm.hash = " + o + ".hash) OR (NOT EXISTS (SELECT 1 FROM locations ln WHERE ln.hash = " + o +
         ".hash) AND NOT EXISTS (SELECT 1 FROM blocks bd JOIN files fd ON fd.id = bd.file_id WHERE bd.hash = " + o +
         ".hash AND fd.displaced IS NOT NULL)))";
}

std::string reclaimable_but(std::string_view a, std::string_view excluded) {
  std::string o(a);
  return "(" + o + ".dirty_seq IS NULL AND NOT EXISTS (SELECT 1 FROM pending pq WHERE pq.hash = " + o +
         ".hash) AND NOT EXISTS (SELECT 1 FROM blocks bp JOIN files fp ON fp.id = bp.file_id WHERE bp.hash = " + o +
         ".hash AND fp.pinned = 1 AND fp.id IS NOT " + std::string(excluded) + ") AND " + backed_test(a) + ")";
}

std::string refetch_test(std::string_view a) {
  std::string o(a);
  return "(" + o + ".dirty_seq IS NULL AND NOT EXISTS (SELECT 1 FROM pending pq WHERE pq.hash = " + o + ".hash) AND " +
         usable_location(a) + ")";
}

}  // namespace pelk::index
