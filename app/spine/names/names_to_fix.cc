/*
 * Turns the daemon's reply into a total and a list of records, reading the fields in wire order
 * and giving up the whole reply at the first short one.
 */
#include "app/spine/names/names_to_fix.h"

namespace pelk::app {

std::optional<NamesToFix> NamesToFix::decode(BodyView reply) {
  WireReader r(reply);
  auto total = r.u32();
  auto count = r.u32();
  if (!total || !count) return std::nullopt;
  NamesToFix out;
  out.total = *total;
  // The list grows record by record, so an overstated count ends in nullopt.
  for (uint32_t i = 0; i < *count; ++i) {
    auto id = r.u64();
    auto parent = r.u64();
    auto folder = r.u8();
    auto name = r.text();
    auto path = r.text();
    if (!path) return std::nullopt;  // the reader stays failed after any short field
    out.items.push_back({*id, *parent, *folder != 0, std::move(*name), std::move(*path)});
  }
  return out;
}

}  // namespace pelk::app
