/*
 * Decodes the daemon's names-to-fix reply, a total and a count followed by that many records, into
 * a list or nothing.
 */
#include "app/models/names_to_fix.h"

namespace pelk::app::models {

std::optional<NamesToFix> NamesToFix::decode(BodyView reply) {
  WireReader in(reply);
  auto total = in.u32();
  auto count = in.u32();
  if (!total || !count) return std::nullopt;
  NamesToFix out{*total, {}};
  for (uint32_t i = 0; i < *count; ++i) {
    auto id = in.u64();
    auto parent = in.u64();
    auto folder = in.u8();
    auto name = in.text();
    auto path = in.text();
    // A record cut short discards the whole reply, including the records already read.
    if (!id || !parent || !folder || !name || !path) return std::nullopt;
    out.items.push_back({*id, *parent, *folder != 0, std::move(*name), std::move(*path)});
  }
  return out;
}

}  // namespace pelk::app::models
