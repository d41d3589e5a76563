/*
 * Works out QML's tab list and drawn tab from the role and asked texts at each read; nothing is
 * cached, so bindings depend on the changed signal to read again.
 */
#include "app/views/team/team_tabs.h"

#include <QVariantMap>

#include "app/services/settings/model/team_tab.h"

namespace pelk::app::views {
namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QVariantList TeamTabs::items() const {
  QVariantList list;
  for (TeamTab tab : visibleTabs(teamRoleFromText(role_.toStdString())))
    list.push_back(QVariantMap{{"value", q(rawValue(tab))}, {"title", q(title(tab))}, {"symbol", q(symbol(tab))}});
  return list;
}

QString TeamTabs::shown() const {
  // An ask that does not parse becomes people first, then passes through the same role check.
  const TeamTab asked = teamTabFromRaw(asked_.toStdString()).value_or(TeamTab::people);
  return q(rawValue(shownTab(asked, teamRoleFromText(role_.toStdString()))));
}

}  // namespace pelk::app::views
