/*
 * Converts the wrapped context's role and last update time into strings for QML.
 */
#include "app/views/settings/drive/settings_context_value.h"

#include "app/services/settings/model/settings_lines.h"

namespace pelk::app::views {

QString SettingsContextValue::role() const {
  const std::string_view raw = rawValue(context_.role);
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString SettingsContextValue::offlineLine() const {
  // Stays empty when no update time is known, which is passed on as such and not as time zero.
  std::optional<int64_t> ms;
  if (context_.lastUpdated)
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(context_.lastUpdated->time_since_epoch()).count();
  return QString::fromStdString(offlineSinceLine(ms));
}

}  // namespace pelk::app::views
