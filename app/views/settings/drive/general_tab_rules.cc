#include "app/views/settings/drive/general_tab_rules.h"

#include "app/views/settings/drive/model/drive_name_text.h"
#include "app/views/settings/outcome_tone.h"
#include "app/views/settings/drive/model/rename_problem.h"
#include "app/views/settings/model/drive_access.h"

namespace pelk::app::views {

int GeneralTabRules::limit() const { return static_cast<int>(kDriveNameLimit); }

QString GeneralTabRules::problem(const QString& name) const {
  return QString::fromStdString(renameProblem(name.toStdString(), {}, "").value_or(""));
}

QString GeneralTabRules::cut(const QString& name) const { return QString::fromStdString(firstGraphemes(name.toStdString())); }

int GeneralTabRules::count(const QString& name) const { return static_cast<int>(graphemeCount(name.toStdString())); }

QString GeneralTabRules::trimmed(const QString& name) const { return QString::fromStdString(trimLineSpace(name.toStdString())); }

QString GeneralTabRules::tone(const SettingsOutcome& outcome) const {
  const std::string_view name = toneName(outcomeTone(outcome));
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

SettingsOutcome GeneralTabRules::failed(const QString& sentence) const {
  return SettingsOutcome::failed(sentence.toStdString());
}

QString GeneralTabRules::accessTitle(const QString& level) const {
  const std::string_view title = driveAccessTitle(driveAccessFromRaw(level.toStdString()));
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

}  // namespace pelk::app::views
