#include "app/views/main-window/window_ask_fields.h"

#include <QString>

namespace pelk::app::views {
namespace {

QString name(SettingsSection s) {
  switch (s) {
    case SettingsSection::general: return QStringLiteral("general");
    case SettingsSection::storage: return QStringLiteral("storage");
    case SettingsSection::updates: return QStringLiteral("updates");
    case SettingsSection::support: return QStringLiteral("support");
  }
  return {};
}
QString name(TeamTab t) {
  switch (t) {
    case TeamTab::people: return QStringLiteral("people");
    case TeamTab::general: return QStringLiteral("general");
    case TeamTab::sharing: return QStringLiteral("sharing");
    case TeamTab::activity: return QStringLiteral("activity");
    case TeamTab::plan: return QStringLiteral("plan");
  }
  return {};
}
QString name(DriveTab t) {
  switch (t) {
    case DriveTab::general: return QStringLiteral("general");
    case DriveTab::device: return QStringLiteral("device");
    case DriveTab::access: return QStringLiteral("access");
    case DriveTab::danger: return QStringLiteral("danger");
  }
  return {};
}

struct Fields {
  QVariantMap operator()(const WindowAsk::Settings& s) const {
    return {{"place", QStringLiteral("settings")}, {"section", name(s.section)}};
  }
  QVariantMap operator()(const WindowAsk::Account&) const { return {{"place", QStringLiteral("account")}}; }
  QVariantMap operator()(const WindowAsk::Team& t) const {
    return {{"place", QStringLiteral("team")}, {"tab", name(t.tab)}};
  }
  QVariantMap operator()(const WindowAsk::Person& p) const {
    return {{"place", QStringLiteral("person")}, {"id", QString::fromStdString(p.id)}};
  }
  QVariantMap operator()(const WindowAsk::Drive& d) const {
    return {{"place", QStringLiteral("drive")}, {"id", QString::fromStdString(d.id)}, {"tab", name(d.tab)}};
  }
  QVariantMap operator()(const WindowAsk::NewDrive&) const { return {{"place", QStringLiteral("newDrive")}}; }
};

}  // namespace

QVariantMap windowAskFields(const WindowAsk& ask) { return std::visit(Fields{}, ask.place); }

}  // namespace pelk::app::views
