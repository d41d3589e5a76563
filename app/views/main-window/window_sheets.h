// WindowSheets: the sheet the main window shows over everything, and what each sheet is given.
// It holds the open sheet (a LiveSheet: share, versions, invite or transfer; none while no sheet is
// up) and whether the invite sheet has sent.
//
// The versions sheet is drawn over a VersionsController made for the file's drive: the first drive
// of the list with the subject's id, its daemon's socket in the application-group container. The
// controller is kept while the sheet stays up on the same path, made anew for another path and for
// a sheet opened again; without that drive or without a container the sheet has no view (the sheet
// stays set, and nothing is drawn until it is cleared). A controller let go of stays alive until
// the next one replaces it, so a closing sheet can fade out over what it showed. While it is up,
// each change on its drive (the drive list's journalMoved, through the window) has it read the
// list again.
//
// The share, invite and transfer sheets are given their fields as maps: the share sheet a
// placeholder whose phase is "unavailable" (share links are not offered yet), the invite sheet the
// organisation, the roles this viewer may send and the account's note once it sent, the transfer
// sheet the organisation.
//
// The window reads its models through `SheetInputs` and calls `refresh` when they change; the
// sheet's own keys come in through the invokable methods.
//
// Thread-safety: a GUI-thread object; the inputs are called on that thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/settings/people/invite_fields.h"
#include "app/models/mw_drive.h"
#include "app/views/main-window/model/root_rules.h"
#include "app/views/main-window/model/share_subject.h"
#include "app/models/versions/versions_model.h"
#include "app/views/versions/versions_controller.h"

namespace pelk::app::views {

// The sheet that is up.
struct LiveSheet {
  struct Share {
    ShareSubject subject;
    bool operator==(const Share&) const = default;
  };
  struct Versions {
    VersionsSubject subject;
    bool operator==(const Versions&) const = default;
  };
  struct Invite {
    bool operator==(const Invite&) const = default;
  };
  struct Transfer {
    bool operator==(const Transfer&) const = default;
  };
  std::variant<Share, Versions, Invite, Transfer> sheet;
  bool operator==(const LiveSheet&) const = default;
};

// Makes the versions sheet's controller for a subject, its drive's socket, whether the drive is
// mounted and the network up, and what runs after a restore or copy changed the drive.
using MakeVersions = std::function<std::unique_ptr<VersionsController>(
    VersionsSubject subject, std::string socket, bool mounted, bool online, VersionsController::Changed changed)>;
// Over the drive's own daemon.
MakeVersions liveVersions();

// What the sheets read of the window; each may be left empty and is then taken as nothing there.
struct SheetInputs {
  // The drive list in its order.
  std::function<std::vector<RootDrive>()> drives;
  // The application-group container the drives' sockets are in.
  std::function<std::optional<std::string>()> container;
  // Whether the window's browser has the network.
  std::function<bool()> online;
  // The browser lists its folder again without blanking the page.
  std::function<void()> relistQuietly;
  // Mounts the first drive of the list with that id, without a question.
  std::function<void(const std::string& driveID)> mount;
  // The signed-in organisation and role; none when not signed in.
  std::function<std::optional<TeamAccount>()> account;
  // The account's answer to the last invitation; none while one is on its way.
  std::function<std::optional<InviteAnswer>()> inviteAnswer;
  // The account's invitation of an e-mail with a role.
  std::function<void(const std::string& email, const std::string& role)> invite;
  // The window's drive rows.
  std::function<std::vector<MWDrive>()> driveRows;
  // The settings of the browser's drive on the Access tab; nothing when it shows no drive.
  std::function<void()> openDriveAccess;
  MakeVersions makeVersions = liveVersions();
};

class WindowSheets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the main window makes its sheets")
  // "" for none, "share", "versions", "invite", "transfer".
  Q_PROPERTY(QString sheet READ sheetName NOTIFY sheetChanged)
  // Whether the sheet that is up has a view to draw (the versions sheet may have none).
  Q_PROPERTY(bool hasView READ hasView NOTIFY sheetChanged)
  // The versions sheet's controller while it is up and has a view; null otherwise.
  Q_PROPERTY(pelk::app::views::VersionsController* versions READ versions NOTIFY sheetChanged)
  Q_PROPERTY(bool versionsMounted READ versionsMounted NOTIFY fieldsChanged)
  Q_PROPERTY(bool versionsOnline READ versionsOnline NOTIFY fieldsChanged)
  // The share sheet's fields: subject {name, detail, kind, count, version}, links, draft, policy,
  // phase, url, key, options, editing, suggestions, copied, confirmOff, newer, newLink.
  Q_PROPERTY(QVariantMap share READ shareFields NOTIFY fieldsChanged)
  // The invite sheet's fields: org, viewer, email, role, drives, picks, term, phase, sendable, sent.
  Q_PROPERTY(QVariantMap invite READ inviteFields NOTIFY fieldsChanged)
  // The transfer sheet's fields: org, admins, picked, phase.
  Q_PROPERTY(QVariantMap transfer READ transferFields NOTIFY fieldsChanged)
  Q_PROPERTY(bool inviteSent READ inviteSent NOTIFY fieldsChanged)

 public:
  explicit WindowSheets(SheetInputs inputs, QObject* parent = nullptr);
  ~WindowSheets() override;

  void showShare(ShareSubject subject);
  void showVersions(VersionsSubject subject);
  void showInvite();
  void showTransfer();

  const std::optional<LiveSheet>& sheet() const { return sheet_; }
  QString sheetName() const;
  bool hasView() const;
  VersionsController* versions() const { return live_ ? controller_.get() : nullptr; }
  bool versionsMounted() const { return mounted_; }
  bool versionsOnline() const { return online_; }
  QVariantMap shareFields() const;
  QVariantMap inviteFields() const;
  QVariantMap transferFields() const;
  bool inviteSent() const { return invite_sent_; }

  // Sheet := none.
  Q_INVOKABLE void dismiss();
  // Sheet := none, and the invite sheet has not sent (the shell's close, the invite sheet's).
  Q_INVOKABLE void close();
  // The invite sheet's send: it has sent, then the account invites.
  Q_INVOKABLE void sendInvite(const QString& email, const QString& role);
  // The share sheet's give-access: the sheet closes, then the drive's Access settings open.
  Q_INVOKABLE void openDriveAccess();
  // The versions sheet's mount: its drive, without a question.
  Q_INVOKABLE void mountVersionsDrive();
  // Something changed on the drive of that id: a versions sheet up on it reads its list again.
  void driveChanged(const std::string& driveID);
  // A sheet's view of the sheets' modules by its type name ("ShareSheet"); an empty address while
  // it is not part of the window yet.
  Q_INVOKABLE QUrl viewNamed(const QString& name) const;

 public slots:
  // The window's models changed: the drive list, the network, the account or its note.
  void refresh();

 signals:
  void sheetChanged();
  void fieldsChanged();

 private:
  void open(LiveSheet sheet);
  // Keeps, makes or lets go of the versions controller for the sheet and the drive list as they are.
  void placeVersions(bool fresh);
  void letGo();
  std::vector<RootDrive> drives() const;
  // Every value fieldsChanged announces, as the views read them.
  QVariantList fields() const;

  SheetInputs inputs_;
  std::optional<LiveSheet> sheet_;
  bool invite_sent_ = false;
  std::unique_ptr<VersionsController> controller_;
  bool live_ = false;  // controller_ is set and the open sheet's
  bool mounted_ = false;
  bool online_ = true;
  // The fields as the views last read them.
  QVariantList told_;
};

}  // namespace pelk::app::views
