// The share values read from and written to the maps QML hands around: a link {id, item, kind,
// place, url, life, people, version, ends, opens, downloads, lastOpened, openNow, password,
// hidesDownload, asOf, newer, creator}, a person {email, name, teammate}, a draft {invited,
// people, query, password, expiry ("day", "week", "month", "never"), hideDownload}, a policy
// {external, audience, maxDays, requirePassword, downloads} and a subject {name, detail, kind,
// count, version}. Kinds, lives and phases go by their raw names; a field left out or of an
// unknown name reads as the value's default.
//
// Thread-safety: pure functions; the maps belong to the calling thread.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

#include "app/views/share/model/link_draft.h"
#include "app/models/share_link.h"
#include "app/views/share/model/share_sheet_model.h"
#include "app/models/share_subject.h"

namespace pelk::app::views {

LinkPerson linkPersonFrom(const QVariant& value);
QVariantMap linkPersonFields(const LinkPerson& person);

ShareLink shareLinkFrom(const QVariant& value);
std::vector<ShareLink> shareLinksFrom(const QVariant& value);
QVariantMap shareLinkFields(const ShareLink& link);

LinkDraft linkDraftFrom(const QVariant& value);
QVariantMap linkDraftFields(const LinkDraft& draft);

LinkPolicy linkPolicyFrom(const QVariant& value);
ShareSubject shareSubjectFrom(const QVariant& value);

// The sheet's model: subject, links, draft, policy, phase, phaseSentence, url, key, options,
// editing, suggestions, copied, confirmOff, newer, newLink.
ShareSheetModel shareSheetModelFrom(const QVariantMap& fields);

}  // namespace pelk::app::views
