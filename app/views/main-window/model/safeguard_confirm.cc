#include "app/views/main-window/model/safeguard_confirm.h"

namespace pelk::app::views {

std::optional<SettingsConfirm> safeguardConfirm(const std::optional<SafeguardQuestion>& question,
                                                const std::string& refusal) {
  if (!question) return std::nullopt;
  SettingsConfirm c;
  c.title = question->title;
  c.body = question->cost;
  if (!refusal.empty()) c.extra = {refusal};
  c.verb = question->verb.value_or(question->title);
  c.cancel = "Cancel";
  // From tier 2 on (deleting a drive and graver) the person types the name.
  if (spine::Safeguard::tier(question->action) >= 2) c.typeName = question->name;
  c.alternate = question->alternate;
  c.destructive = true;
  return c;
}

}  // namespace pelk::app::views
