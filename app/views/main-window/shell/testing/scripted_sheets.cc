/*
 * Feeds a WindowSheets from plain members instead of a real window. The constructor fills
 * SheetInputs with lambdas that capture the object and read its members at each call, so an answer
 * follows the current state. Requests going the other way are only counted or listed, then
 * announced through asked(). The setters store a value first and then refresh the sheets.
 */
#include "app/views/main-window/shell/testing/scripted_sheets.h"

#include <QVariantMap>

namespace pelk::app::views::testing {

ScriptedSheets::ScriptedSheets(QObject* parent) : QObject(parent) {
  SheetInputs in;
  in.drives = [this] {
    std::vector<RootDrive> out;
    for (const QVariant& d : drives_) {
      const QVariantMap m = d.toMap();
      RootDrive drive{m.value("id").toString().toStdString(), m.value("name").toString().toStdString(),
                      m.value("socketName").toString().toStdString(), std::nullopt};
      // Presence of the key decides, not its value: an empty mountPath still sets the optional.
      if (m.contains("mountPath")) drive.mountPath = m.value("mountPath").toString().toStdString();
      out.push_back(std::move(drive));
    }
    return out;
  };
  in.container = [this] { return container_.isEmpty() ? std::nullopt : std::optional(container_.toStdString()); };
  in.online = [this] { return online_; };
  in.relistQuietly = [this] {
    ++relists_;
    emit asked();
  };
  // Only notes the id. The drive list does not change until the test sets drives again with a
  // mountPath.
  in.mount = [this](const std::string& id) {
    mounts_.push_back(QString::fromStdString(id));
    emit asked();
  };
  // The organisation alone decides whether there is an account; a role without one is ignored, and
  // an empty role is passed on as it is.
  in.account = [this]() -> std::optional<TeamAccount> {
    if (org_.isEmpty()) return std::nullopt;
    return TeamAccount{org_.toStdString(), role_.toStdString()};
  };
  in.inviteAnswer = [this]() -> std::optional<InviteAnswer> {
    if (note_.isEmpty()) return std::nullopt;
    return InviteAnswer{note_.toStdString(), true};
  };
  in.invite = [this](const std::string& email, const std::string& role) {
    invites_.push_back(QString::fromStdString(email + " " + role));
    emit asked();
  };
  // Built from the same drives_ as the list above, so both agree on ids, names and order; the
  // other row fields keep their defaults.
  in.driveRows = [this] {
    std::vector<MWDrive> rows;
    for (const QVariant& d : drives_) rows.push_back(MWDrive{d.toMap().value("id").toString().toStdString(),
                                                             d.toMap().value("name").toString().toStdString()});
    return rows;
  };
  in.openDriveAccess = [this] {
    ++access_opens_;
    emit asked();
  };
  // Makes a real VersionsController; just its services come from the scripted daemon_.
  in.makeVersions = [this](VersionsSubject subject, std::string socket, bool mounted, bool online,
                           VersionsController::Changed changed) {
    return std::make_unique<VersionsController>(std::move(subject), std::move(socket), mounted, online, std::move(changed),
                                                daemon_.services());
  };
  sheets_ = new WindowSheets(std::move(in), this);
}

ScriptedSheets::~ScriptedSheets() = default;

void ScriptedSheets::setDrives(const QVariantList& drives) {
  // Stored before the refresh, because the inputs read drives_ when they are called and would
  // otherwise give the old list.
  drives_ = drives;
  sheets_->refresh();
}

void ScriptedSheets::setOnline(bool online) {
  online_ = online;
  sheets_->refresh();
}

void ScriptedSheets::setNote(const QString& note) {
  note_ = note;
  sheets_->refresh();
}

void ScriptedSheets::showVersions(const QString& drive, const QString& driveID, const QString& path, bool isFolder) {
  sheets_->showVersions(
      VersionsSubject{drive.toStdString(), driveID.toStdString(), path.toStdString(), isFolder, std::nullopt});
}

// The subject is always a folder; only its name and detail vary.
void ScriptedSheets::showShare(const QString& name, const QString& detail) {
  sheets_->showShare(ShareSubject{name.toStdString(), detail.toStdString(), MWKind::folder, 1, std::nullopt});
}

}  // namespace pelk::app::views::testing
