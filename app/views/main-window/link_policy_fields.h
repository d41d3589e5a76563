#pragma once
// A share-link policy as the window's QML views read it: { external, audience ("anyone", "team"),
// maxDays (null: none), requirePassword, downloads }. The links place and the share sheet hand the
// same fields.
//
// Thread-safety: a pure function; the map belongs to the calling thread.
#include <QVariantMap>

#include "app/models/link_policy.h"

namespace pelk::app::views {

QVariantMap linkPolicyFields(const LinkPolicy& policy);

}  // namespace pelk::app::views
