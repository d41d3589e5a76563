/*
 * Maps each outcome kind to a tone, and that tone to a QString for the views; an absent outcome
 * takes quiet without reaching the switch.
 */
#include "app/services/settings/outcome_tone.h"

namespace pelk::app::views {

NoticeTone outcomeTone(SettingsOutcome::Kind kind) {
  switch (kind) {
    case SettingsOutcome::Done:
      return NoticeTone::success;
    case SettingsOutcome::Started:
    case SettingsOutcome::NotAvailableYet:
    case SettingsOutcome::Offline:
      return NoticeTone::quiet;
    case SettingsOutcome::Failed:
    case SettingsOutcome::Conflict:
      return NoticeTone::warning;
  }
  // Reached only by a value that has no case above.
  return NoticeTone::quiet;
}

QString outcomeToneName(const std::optional<SettingsOutcome>& outcome) {
  const std::string_view name = toneName(outcome ? outcomeTone(*outcome) : NoticeTone::quiet);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace pelk::app::views
