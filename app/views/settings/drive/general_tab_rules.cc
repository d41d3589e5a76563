/*
 * Lets QML ask the drive-name, access and outcome rules, which work on UTF-8 std::string and
 * string views, with QString arguments and answers. The methods share no state and can be called
 * in any order; the decisions stay in the free functions they call, so a rule changed there
 * changes here too.
 */
#include "app/views/settings/drive/general_tab_rules.h"

#include "app/views/settings/drive/model/drive_name_text.h"
#include "app/services/settings/outcome_tone.h"
#include "app/views/settings/drive/model/rename_problem.h"
#include "app/services/settings/people/access_tab.h"
#include "app/services/settings/model/drive_access.h"

namespace pelk::app::views {

int GeneralTabRules::limit() const { return static_cast<int>(kDriveNameLimit); }

QString GeneralTabRules::problem(const QString& name) const {
  // The organization name and the taken names go in empty, so only the name itself is judged.
  return QString::fromStdString(renameProblem(name.toStdString(), {}, "").value_or(""));
}

QString GeneralTabRules::cut(const QString& name) const { return QString::fromStdString(firstGraphemes(name.toStdString())); }

int GeneralTabRules::count(const QString& name) const { return static_cast<int>(graphemeCount(name.toStdString())); }

QString GeneralTabRules::trimmed(const QString& name) const { return QString::fromStdString(trimLineSpace(name.toStdString())); }

QString GeneralTabRules::tone(const SettingsOutcome& outcome) const {
  const std::string_view name = toneName(outcomeTone(outcome));
  // A string view needn't end in a zero byte, so its length is passed with its data.
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

SettingsOutcome GeneralTabRules::failed(const QString& sentence) const {
  return SettingsOutcome::failed(sentence.toStdString());
}

QString GeneralTabRules::accessTitle(const QString& level) const {
  const std::string_view title = driveAccessTitle(driveAccessFromRaw(level.toStdString()));
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

QString GeneralTabRules::accessSymbol(const QString& level) const {
  const std::string_view symbol = driveAccessSymbol(driveAccessFromRaw(level.toStdString()));
  return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

QVariantMap GeneralTabRules::endsChip(const QDateTime& ends, const QDateTime& now) const {
  // Checked first because an invalid QDateTime has no meaningful milliseconds to convert.
  if (!ends.isValid() || !now.isValid()) return {};
  const auto moment = [](const QDateTime& t) {
    // Milliseconds since the epoch name an instant, so two times given in different zones still
    // compare correctly.
    return PeopleDate(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
  };
  // The namespace is needed: the plain name would find this method, which hides the free function.
  const EndsText chip = views::endsChip(moment(ends), moment(now));
  return {{QStringLiteral("text"), QString::fromStdString(chip.text)},
          {QStringLiteral("amber"), chip.amber},
          {QStringLiteral("tip"), QString::fromStdString(chip.tip)}};
}

}  // namespace pelk::app::views
