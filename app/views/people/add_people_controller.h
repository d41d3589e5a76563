// AddPeopleController: the state of the add-people composer a drive's Access tab shows inline and
// what its keys do. The person searches the team, picks people (chips in the search field), picks
// their level and, with a Guest among them, when the Guests' access ends; a confirmation follows
// and the add goes to the settings service. Everything the view draws is `view`, made afresh from
// the state by the composer's rules (model/add_people.h).
//
// The end date belongs to the Guests alone: a confirmed add whose picks mix Guests with others
// goes as two requests under the one confirmation, the others first without an end, then the
// Guests with it; the Guests' request goes only when the first succeeded, and the two answers come
// to one outcome whose sentence tells both (the list reloads when only the first went through). What a request needs (people, level, end, drive) is taken when the confirmation
// is asked and does not follow later edits.
//
// Thread-safety: GUI thread only; the service answers there. An answer that comes after the
// composer has gone still takes the confirmation down and changes nothing else.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/people/drive_people.h"
#include "app/views/people/people_asking.h"
#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class AddPeopleController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The Access tab makes its composer")
  // title, rosterEmpty, placeholder, chips, matches, noMatch, levels, level, levelDescription,
  // levelNote, pickedHasGuest, ends, endIndex, guestEndsLine, outcome, addTitle, addTip, addEnabled,
  // sending; see the view.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)

 public:
  struct Hands {
    SettingsService* service = nullptr;
    std::shared_ptr<PeopleAsking> asking;  // none: adding does nothing
    std::function<void()> guide, reload, close;
    std::function<void(const SettingsOutcome&)> done;
    std::function<PeopleDate()> now = [] { return std::chrono::system_clock::now(); };
  };

  AddPeopleController(DriveSettings drive, DrivePeople page, Hands hands, std::vector<std::string> start,
                      std::optional<SettingsOutcome> startOutcome, QObject* parent = nullptr);

  // A reloaded page: the rows follow it; the picks stay.
  void setPage(DrivePeople page);

  QVariantMap view() const;
  QString search() const { return QString::fromStdString(search_); }
  void setSearch(const QString& search);

  Q_INVOKABLE void pick(const QString& id);
  // Return in the search field: the first match that can be picked.
  Q_INVOKABLE void pickFirstMatch();
  Q_INVOKABLE void unpick(const QString& id);
  // The Delete key in the search field; true when it took the last chip away (the key is spent).
  Q_INVOKABLE bool deleteBackward();
  Q_INVOKABLE void setLevel(const QString& raw);
  // By position in the end choices.
  Q_INVOKABLE void setEnds(int index);
  Q_INVOKABLE void confirmAdd();
  // The outcome line's "Try again" (offered after an offline answer): asks again.
  Q_INVOKABLE void runOutcomeAction();
  Q_INVOKABLE void close();
  Q_INVOKABLE void guide();
  // "Try again" under the team-list notice.
  Q_INVOKABLE void reloadTeam();

  const std::vector<std::string>& picked() const { return picked_; }
  DriveAccess level() const { return level_; }
  std::optional<int> ends() const { return ends_; }
  bool sending() const { return sending_; }
  const std::optional<SettingsOutcome>& outcome() const { return outcome_; }

 signals:
  void changed();

 private:
  struct Sending;
  std::vector<TeamMember> members() const;
  std::vector<DriveAccess> choices() const;
  void keepLevelChoice();
  void sendNext(std::shared_ptr<Sending> sending);
  // `someAdded`: an earlier request of the same add succeeded, so the page changed.
  void finish(const SettingsOutcome& outcome, bool someAdded);

  DriveSettings drive_;
  DrivePeople page_;
  Hands hands_;
  std::vector<std::string> picked_;
  std::string search_;
  DriveAccess level_ = DriveAccess::edit;
  std::optional<int> ends_ = 90;
  bool sending_ = false;
  std::optional<SettingsOutcome> outcome_;
};

}  // namespace pelk::app::views
