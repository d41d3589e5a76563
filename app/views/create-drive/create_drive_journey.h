// The new-drive sheet's own state over its live controller: the draft being edited, the people
// picker's search and whether the made drive is landing, with everything the pages draw worked out
// from them, the context and the phase (the keys, the texts, the rail, the picker's rows). Every
// change of the draft goes through its actions, which keep to the rules: nothing changes while the
// draft is locked, Return on the name only moves on with a usable name, and a Guest picked takes
// the picked people off Can manage.
//
// Thread-safety: a QObject of the GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/views/create-drive/create_drive_live.h"
#include "app/views/create-drive/model/cd_draft.h"

namespace pelk::app::views::createdrive {

class CreateDriveJourney : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::createdrive::CreateDriveLive* live READ live WRITE setLive NOTIFY liveChanged)
  // What the pages draw: `step`, `name`, `cleanName`, `colour`, `colourLabel`, `who`, `level`,
  // `mounting` {mountNow, signIn, startUp}, `problem`, `ready`, `locked`, `keys`, `footnote`,
  // `caption`, `heading`, `lines`, `rows`, `rail`, `picker`, `effective`, `context`, `phase`,
  // `landsNow`; absent texts are left out.
  Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY viewChanged)
  Q_PROPERTY(bool landing READ landing NOTIFY viewChanged)

 public:
  explicit CreateDriveJourney(QObject* parent = nullptr);

  CreateDriveLive* live() const { return live_; }
  void setLive(CreateDriveLive* live);
  const CDDraft& draft() const { return draft_; }
  QVariantMap view() const;
  QString search() const { return search_; }
  void setSearch(const QString& search);
  bool landing() const { return landing_; }

  Q_INVOKABLE void setName(const QString& name);
  Q_INVOKABLE void submitName();
  Q_INVOKABLE void goOn();
  Q_INVOKABLE void goBack();
  // "name", "colour", "access" or "review", when the rail offers it.
  Q_INVOKABLE void go(const QString& step);
  Q_INVOKABLE void pickColour(const QString& colour);
  // "everyone" or "onlyAdded".
  Q_INVOKABLE void pickWho(const QString& who);
  Q_INVOKABLE void toggle(const QString& id);
  // "manage", "edit" or "view", when offered.
  Q_INVOKABLE void setLevel(const QString& level);
  // "mountNow", "signIn" or "startUp".
  Q_INVOKABLE void setMounting(const QString& which, bool on);
  // The card's primary and quiet keys, as the keys of the step and phase say.
  Q_INVOKABLE void primary();
  Q_INVOKABLE void quiet();
  Q_INVOKABLE void close();
  // The made drive is listed: it lands with motion, else at once. Once per sheet.
  Q_INVOKABLE void beginLanding(bool motionOff);
  // The landing's animation is over.
  Q_INVOKABLE void landed();

 signals:
  void liveChanged();
  void viewChanged();

 private:
  bool isLocked() const;
  void change(const std::function<void(CDDraft&)>& edit);

  QPointer<CreateDriveLive> live_;
  CDDraft draft_;
  QString search_;
  bool landing_ = false;
  bool landed_ = false;
};

}  // namespace pelk::app::views::createdrive
