#include "app/views/settings/drive/drive_settings_value.h"

#include <QDateTime>
#include <QVariantMap>

#include <algorithm>

#include "app/views/people/model/access_rules.h"
#include "app/views/settings/drive/model/colour_outcome.h"
#include "app/views/settings/drive/model/drive_header.h"
#include "app/views/settings/drive/model/drive_people_lines.h"
#include "app/views/settings/drive/model/drive_tab.h"
#include "app/views/settings/drive/model/drive_tabs_offered.h"
#include "app/views/settings/drive/model/storage_bar_rules.h"

namespace pelk::app::views {
namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

TeamRole roleOf(const QString& role) { return teamRoleFromText(role.toStdString()); }

// An unknown tab is asked as General, the tab everyone is offered.
DriveTab tabOf(const QString& tab) { return driveTabFromRaw(tab.toStdString()).value_or(DriveTab::general); }

ColourPicks picksOf(const QVariant& picked, int accepted, bool begun) {
  ColourPicks picks;
  if (picked.isValid() && !picked.isNull()) picks.picked = picked.toString().toStdString();
  picks.accepted = accepted;
  picks.begun = begun;
  return picks;
}

}  // namespace

QString DriveSettingsValue::myAccess() const { return drive_.myAccess ? text(rawValue(*drive_.myAccess)) : QString(); }

QVariant DriveSettingsValue::guestEnds() const {
  if (!drive_.guestEnds) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(drive_.guestEnds->time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count());
}

QString DriveSettingsValue::managersLine() const { return QString::fromStdString(views::managersLine(drive_.managers)); }
QString DriveSettingsValue::guestLine() const { return QString::fromStdString(views::guestLine(drive_)); }

QString DriveSettingsValue::renamedLine() const {
  return drive_.renamedBy ? QString::fromStdString(renamedByLine(*drive_.renamedBy)) : QString();
}

QVariantList DriveSettingsValue::tabs(const QString& role) const {
  QVariantList rows;
  for (DriveTab tab : visibleDriveTabs(roleOf(role), drive_))
    rows.push_back(QVariantMap{{QStringLiteral("value"), text(rawValue(tab))},
                               {QStringLiteral("title"), text(driveTabLabel(tab))},
                               {QStringLiteral("symbol"), text(driveTabSymbol(tab))}});
  return rows;
}

QString DriveSettingsValue::shownTab(const QString& asked, const QString& role) const {
  const std::optional<DriveTab> tab = driveTabFromRaw(asked.toStdString());
  return text(rawValue(tab ? views::shownTab(*tab, roleOf(role), drive_) : DriveTab::general));
}

QString DriveSettingsValue::tabIdentity(const QString& tab) const {
  return QString::fromStdString(shownTabIdentity(drive_, tabOf(tab)));
}

QString DriveSettingsValue::headerLine(const QString& tab) const {
  return QString::fromStdString(views::headerLine(drive_, tabOf(tab)));
}

QString DriveSettingsValue::headerSymbol(const QString& tab) const {
  return QString::fromStdString(views::headerSymbol(drive_, tabOf(tab)));
}

QVariant DriveSettingsValue::colourOutcome(const QVariant& picked, int accepted, bool begun) const {
  const std::optional<SettingsOutcome> outcome = views::colourOutcome(drive_, picksOf(picked, accepted, begun));
  return outcome ? QVariant::fromValue(*outcome) : QVariant();
}

QString DriveSettingsValue::shownColour(const QVariant& picked, int accepted, bool begun) const {
  return QString::fromStdString(views::shownColour(drive_, picksOf(picked, accepted, begun)));
}

StorageModelValue DriveSettingsValue::storage(const QVariant& limitGB) const {
  std::optional<uint64_t> limit;
  if (limitGB.isValid() && !limitGB.isNull())
    limit = limitBytes(limitGB.toLongLong());
  return StorageModelValue(StorageModel::fromDrive(drive_, limit));
}

}  // namespace pelk::app::views
