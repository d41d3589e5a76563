// The new-drive sheet's live controller: it reads the account model and the drive list into the
// context and phase the sheet draws, reads the team once when it appears (Owners and Admins only),
// asks the account model to make the drive, and, once the gateway made it, finishes it on this
// computer before the account reports it made: adds the people picked (the Guests in a request of
// their own with their 90-day end), records when it mounts, writes the login entry when it is to
// mount at start-up, and makes its colour icon. The made drive is recognised in the drive list by
// the id the account model publishes.
//
// Thread-safety: a QObject of the GUI thread. The colour icon is made on a worker and its outcome
// posted back, dropped once the controller is gone; the people requests answer on the GUI thread.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account/people_request.h"
#include "app/views/create-drive/model/cd_context.h"
#include "app/views/create-drive/model/cd_draft.h"
#include "app/views/create-drive/model/cd_phase.h"
#include "app/services/settings/people/person_access.h"
#include "platform/desktop/app_log.h"

namespace pelk::desktop {
class Defaults;
}
namespace pelk::mounting {
class Drives;
class DriveMount;
}  // namespace pelk::mounting
namespace pelk::app::account {
class AccountModel;
}

namespace pelk::app::views::createdrive {

struct CreateDrivePieces {
  account::AccountModel* account = nullptr;
  mounting::Drives* drives = nullptr;
  desktop::Defaults* defaults = nullptr;  // none: nothing is recorded and the default disk is unknown
  // Where the people requests go; none: the team is never read and nobody is added.
  std::optional<account::PeopleSide> people;
  // Where new drives keep their files when no default disk is remembered.
  std::string disk;
  std::vector<std::string> colours;
  // Makes the colour's icon for the drive; none on success, else why not. Run on a worker.
  std::function<std::optional<std::string>(const std::string& colour, const std::string& driveID)> colourIcon;
  // The login entry: whether it is registered, and writing it (none on success, else why not).
  std::function<bool()> loginRegistered;
  std::function<std::optional<std::string>()> registerLogin;
  std::function<PeopleDate()> now = [] { return std::chrono::system_clock::now(); };
  // Dismisses the sheet; dismisses it and opens the drive of that id.
  std::function<void()> close;
  std::function<void(const std::string& driveID)> land;

  // This machine's colour icon (makeDriveIcon in the group container) and autostart entry (for
  // the running program); the rest is the window's.
  static CreateDrivePieces live();
};

class CreateDriveLive : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the main window makes the sheet's controller each time it opens")

 public:
  explicit CreateDriveLive(CreateDrivePieces pieces, QObject* parent = nullptr);
  ~CreateDriveLive() override;

  CDContext context() const;
  CDPhase phase() const;
  // The first drive of the list with the id the account model made; none.
  mounting::DriveMount* listedDrive() const;
  const std::optional<std::string>& sent() const { return sent_; }

  // The sheet came up: a finished creation is forgotten and the team is read.
  void appear();
  // Create drive and Try again, with the draft as it is.
  void create(const CDDraft& draft);
  Q_INVOKABLE void stopWaiting();
  Q_INVOKABLE void close();
  // The landing is over: the window opens the drive once listed, else the sheet only closes.
  Q_INVOKABLE void land();


 signals:
  void changed();

 private:
  struct Finish;
  void readTeam();
  void finishNewDrive(std::shared_ptr<Finish> finish, std::function<void()> done);
  void addPeople(std::shared_ptr<Finish> finish, size_t request, std::function<void()> next);
  void applyMounting(const Finish& finish);
  void applyColour(std::shared_ptr<Finish> finish, std::function<void()> done);
  void connectModels();

  CreateDrivePieces pieces_;
  std::optional<std::string> sent_;
  std::optional<std::string> mountingNote_;
  std::optional<std::vector<TeamMember>> team_;
  std::optional<std::string> peopleNote_;
  desktop::AppLogger log_ = desktop::appLogger("create-drive");
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelk::app::views::createdrive
