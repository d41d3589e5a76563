/*
 * Builds the map in two steps: the six fixed fields go in as it is constructed, then `optional`
 * adds one key for each optional string that holds a value.
 */
#include "app/services/settings/confirm_fields.h"

#include <QStringList>

namespace pelk::app::views {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QVariantMap confirmFields(const SettingsConfirm& c) {
  QStringList extra;
  for (const std::string& line : c.extra) extra << q(line);
  QVariantMap out{{QStringLiteral("title"), q(c.title)},   {QStringLiteral("body"), q(c.body)},
                  {QStringLiteral("extra"), extra},        {QStringLiteral("verb"), q(c.verb)},
                  {QStringLiteral("cancel"), q(c.cancel)}, {QStringLiteral("destructive"), c.destructive}};
  // An unset value leaves its key out, so QML reads undefined there; a set but empty string still
  // puts its key in.
  const auto optional = [&out](const char* key, const std::optional<std::string>& value) {
    if (value) out.insert(QLatin1String(key), q(*value));
  };
  optional("typeName", c.typeName);
  optional("alternate", c.alternate);
  optional("who", c.who);
  optional("notified", c.notified);
  optional("undo", c.undo);
  return out;
}

}  // namespace pelk::app::views
