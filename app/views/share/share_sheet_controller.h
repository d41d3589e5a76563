// ShareSheetController: the share sheet's own state — the draft of the new link and whether its
// options are open — and everything the sheet shows from that state and from the owner's fields
// (`fields`, the window's sheets' `share`): the header, which body and foot stand, the phase's
// notice, the copied notice, the options toggle's lines, the link list with each link's lines and
// turn-off question, the new-link row's line, the people picker's lines and the Send key. The
// state is taken from the first fields once (the draft fitted to the team's rules); fields handed
// later redraw the sheet but never reset it. The draft leaves the sheet only as Send's argument.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/share/model/share_sheet_model.h"

namespace pelk::app::views {

class ShareSheetController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap fields READ fields WRITE setFields NOTIFY changed)
  // The moment the sheet is drawn at, in Unix milliseconds; 0: the clock's.
  Q_PROPERTY(double now MEMBER now_ms_ NOTIFY changed)
  Q_PROPERTY(bool options READ options NOTIFY changed)
  // The draft as Send hands it: {invited, people, query, password, expiry, hideDownload}.
  Q_PROPERTY(QVariantMap draft READ draft NOTIFY changed)
  // phase, sentence, kindSymbol, name, detail, body ("notice", "form", "list"), done, send {title,
  // enabled, help}, copied ("" for none), copyEnabled, url, key, audienceLine, toggleLine,
  // toggleSymbol, toggleTip, listHeading, liveCount, newLinkLine, newLinkEnabled, links [{id,
  // link, editing, confirming, confirm {title, text, cancel, verb}}], placeholder, suggestions
  // [{email, name, shownName, teammate, lit}], people [{email, name, shownName, teammate, role}],
  // peopleCount, codeLine, hint; the options: invited, external, teamLine, password, passwordLine,
  // passwordLocked, expiry, expiries [{value, label, allowed}], maxDaysLine ("" for none),
  // hideDownload, downloadLine, downloadQuiet (the line in ink3, else ink2), downloadLocked,
  // versionShown, versionLine, newer.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

 public:
  explicit ShareSheetController(QObject* parent = nullptr);

  QVariantMap fields() const { return fields_; }
  void setFields(const QVariantMap& fields);
  bool options() const { return state_.options; }
  QVariantMap draft() const;
  QVariantMap view() const;
  const ShareSheetState& state() const { return state_; }

  Q_INVOKABLE void toggleOptions();
  Q_INVOKABLE void setInvited(bool invited);
  Q_INVOKABLE void setPassword(bool password);
  // "day", "week", "month", "never"; another name changes nothing.
  Q_INVOKABLE void setExpiry(const QString& expiry);
  Q_INVOKABLE void setHideDownload(bool hide);
  Q_INVOKABLE void setQuery(const QString& query);
  // A person as {email, name, teammate}.
  Q_INVOKABLE void addPerson(const QVariant& person);
  Q_INVOKABLE void removePerson(const QString& email);
  // Leaves exactly the address on the clipboard, as plain text.
  Q_INVOKABLE void copyEmail(const QString& email) const;

 signals:
  void changed();

 private:
  int64_t now() const;
  void change(const LinkDraft& draft);

  QVariantMap fields_;
  ShareSheetModel model_;
  ShareSheetState state_;
  bool started_ = false;
  double now_ms_ = 0;
};

}  // namespace pelk::app::views
