/*
 * Gives QML the name of the state's current alternative.
 */
#include "app/views/settings/drive/kept_state_value.h"

namespace pelk::app::views {

QString KeptStateValue::kind() const {
  struct Kind {
    QString operator()(const KeptState::Loaded&) const { return QStringLiteral("loaded"); }
    QString operator()(const KeptState::Unavailable&) const { return QStringLiteral("unavailable"); }
    QString operator()(const KeptState::Failed&) const { return QStringLiteral("failed"); }
    QString operator()(const KeptState::Loading&) const { return QStringLiteral("loading"); }
  };
  // With no catch-all overload, a new alternative without a name fails to compile instead of
  // getting a wrong one.
  return std::visit(Kind{}, state_.value);
}

}  // namespace pelk::app::views
