/*
 * Takes the refused saves of each poll, lets NameNotice::due pick those to tell now, and posts
 * them as one notice. The state passed to it carries the newest stamp, loaded from the defaults at
 * construction and stored again when it moves.
 */
#include "app/spine/mounting/name_refusal_notifier.h"

#include "platform/desktop/visible_scalars.h"

namespace pelk::mounting {

NameRefusalNotifier::NameRefusalNotifier(NoticeCentre& centre, desktop::Defaults& defaults,
                                         std::function<int64_t()> wall_millis)
    : centre_(centre), defaults_(defaults), wall_millis_(std::move(wall_millis)), log_(desktop::appLogger("names")) {
  state_.seen = std::max<int64_t>(defaults_.int64Value(kSeenKey).value_or(0), 0);
}

void NameRefusalNotifier::consider(const std::vector<app::NameRefusal>& refusals) {
  const int64_t now = wall_millis_();
  const int64_t seen_before = state_.seen;
  const auto told = app::NameNotice::due(state_, refusals, now);
  // Stored before the early return, so a stamp that moves without a notice being due is kept too.
  if (state_.seen != seen_before) (void)defaults_.set(kSeenKey, state_.seen);
  if (!told || told->empty()) return;
  std::string names;
  for (const app::NameRefusal& r : *told) {
    if (!names.empty()) names += ", ";
    // Shown as a person reads it, its control characters made visible so a name cannot break the line.
    names += desktop::visibleScalars(app::NameRefusal::displayName(r.name));
  }
  log_.log("names: refused %{public}ld name(s) Windows cannot open: %{public}s", static_cast<int64_t>(told->size()),
           names);
  const std::string title = told->size() == 1 ? "Rename to save it" : "Rename to save them";
  // The stamp is already stored by now, so a notice that is not allowed leaves just this log line.
  if (auto refused = postWhenAllowed(centre_, {newNoticeIdentifier(), title, app::NameNotice::body(*told), {}})) {
    log_.log("names: not shown (notifications not allowed%{public}s); Finder refused the save without saying which "
             "name",
             *refused);
  }
}

}  // namespace pelk::mounting
