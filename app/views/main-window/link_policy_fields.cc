/*
 * Flattens a LinkPolicy into a map by field name; an unset maxDays keeps its key with null, since
 * an invalid QVariant would reach QML as undefined.
 */
#include "app/views/main-window/link_policy_fields.h"

#include <QString>
#include <QVariant>

namespace pelk::app::views {

QVariantMap linkPolicyFields(const LinkPolicy& policy) {
  return {{"external", policy.external},
          {"audience", QString::fromUtf8(rawValue(policy.audience))},
          {"maxDays", policy.maxDays ? QVariant(static_cast<qlonglong>(*policy.maxDays)) : QVariant::fromValue(nullptr)},
          {"requirePassword", policy.requirePassword},
          {"downloads", policy.downloads}};
}

}  // namespace pelk::app::views
