/*
 * Decodes the reply in one forward pass, where a bad field also discards the rows already built.
 * Rows are kept whether or not presence is known, and the reason is used only when it is not.
 */
#include "app/spine/daemon/presence_records.h"

namespace pelk::app {

std::optional<PresenceAnswer> PresenceAnswer::decode(BodyView reply) {
  WireReader in(reply);
  auto known = in.u8();
  if (!known || *known > 1) return std::nullopt;
  auto reason = in.text();
  auto count = in.u32();
  if (!reason || !count) return std::nullopt;
  PresenceAnswer answer;
  for (uint32_t i = 0; i < *count; ++i) {
    auto drive = in.text();
    auto file = in.u64();
    auto state = in.u8(), mine = in.u8();
    auto since = in.u64();
    auto person = in.text(), device = in.text(), path = in.text();
    if (!drive || !file || !state || !mine || !since || !person || !device || !path || *state > 1 || *mine > 1) {
      return std::nullopt;
    }
    // The wire carries milliseconds and the row holds seconds: 1'700'000'000'123 becomes
    // 1'700'000'000.123.
    answer.rows.push_back({std::move(*drive), *file, static_cast<OpenElsewhere::State>(*state), *mine == 1,
                           static_cast<double>(*since) / 1000.0, std::move(*person), std::move(*device),
                           std::move(*path)});
  }
  // Catches a count smaller than the rows sent.
  if (in.remaining() != 0) return std::nullopt;
  if (*known == 0) answer.unavailable = reason->empty() ? std::string(kCantCheck) : std::move(*reason);
  return answer;
}

}  // namespace pelk::app
