#include "app/services/settings/settings_service.h"

#include <QJSEngine>
#include <QPointer>

#include <memory>

namespace pelk::app::views {
namespace {

SettingsOutcome unknownValue() {
  return SettingsOutcome::failed("That choice isn\u2019t known here. Nothing changed.");
}

std::string text(const QString& s) { return s.toStdString(); }

DiskChoice namedOnly(const QString& name) {
  return DiskChoice{text(name), 0, false, true, std::nullopt, std::nullopt};
}

}  // namespace

void SettingsService::answerLater(SettingsAnswer answer, SettingsOutcome outcome) {
  if (!answer) return;
  QMetaObject::invokeMethod(
      this, [answer = std::move(answer), outcome = std::move(outcome)] { answer(outcome); }, Qt::QueuedConnection);
}

// What this version cannot carry out yet, each with where it will come.
void SettingsService::removeKeptOffline(const std::string&, const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet(
                                     "Removing a folder from here arrives in a later version. In Files, right-click it "
                                     "and choose PELK DRIVE \u25B8 Make Online Only."));
}
void SettingsService::askManager(const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet(
                                     "Asking a manager from here arrives in a later version. Nothing was sent."));
}
void SettingsService::retireDrive(const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet(
                                     "Retiring a drive from the app arrives with Bring it back. Nothing changed."));
}
void SettingsService::bringBack(const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet("Bringing a drive back arrives in a later version."));
}
void SettingsService::openAccountWeb(SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet(
                                     "Sign-in methods and the Recovery Kit arrive on the web in a later version."));
}
void SettingsService::renameOrganization(const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer),
              SettingsOutcome::notAvailableYet(
                  "Renaming the organization from the app arrives in a later version. Its name didn\u2019t change."));
}
void SettingsService::setMark(SettingsAnswer answer) {
  answerLater(std::move(answer),
              SettingsOutcome::notAvailableYet(
                  "Choosing the organization\u2019s mark arrives in a later version. Nothing changed."));
}
void SettingsService::setOrgDefaults(const OrgDefaults&, SettingsAnswer answer) {
  answerLater(std::move(answer),
              SettingsOutcome::notAvailableYet(
                  "Defaults for new drives and devices arrive in a later version. Nothing changed."));
}
void SettingsService::setLinkPolicy(const LinkPolicy&, SettingsAnswer answer) {
  answerLater(std::move(answer),
              SettingsOutcome::notAvailableYet(
                  "The share-link policy arrives with share links, in a later version. Nothing changed."));
}
void SettingsService::openBilling(SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::notAvailableYet(
                                     "Billing arrives on the web in a later version. Nothing was charged or changed."));
}

QStringList SettingsService::soonList() const {
  QStringList list;
  for (SettingsSoon s : soon()) list.append(QString::fromLatin1(rawValue(s).data(), qsizetype(rawValue(s).size())));
  return list;
}

SettingsCall* SettingsService::track(const std::function<void(SettingsAnswer)>& start) {
  auto* call = new SettingsCall;
  QJSEngine::setObjectOwnership(call, QJSEngine::JavaScriptOwnership);
  QPointer<SettingsCall> kept(call);
  start([kept](const SettingsOutcome& outcome) {
    if (kept) kept->answer(outcome);
  });
  return call;
}

SettingsCall* SettingsService::setOpenAtLogin(bool on) {
  return track([this, on](SettingsAnswer a) { setOpenAtLogin(on, std::move(a)); });
}
SettingsCall* SettingsService::setNotification(const QString& kind, bool on) {
  const auto known = notificationKindFromRaw(text(kind));
  return track([this, known, on](SettingsAnswer a) {
    if (known) {
      setNotification(*known, on, std::move(a));
    } else {
      answerLater(std::move(a), unknownValue());
    }
  });
}
SettingsCall* SettingsService::openSystemSettings(const QString& place) {
  const auto known = systemSettingsPlaceFromRaw(text(place));
  return track([this, known](SettingsAnswer a) {
    if (known) {
      openSystemSettings(*known, std::move(a));
    } else {
      answerLater(std::move(a), unknownValue());
    }
  });
}
SettingsCall* SettingsService::setAutomaticLimit(double gigabytes) {
  return track([this, gigabytes](SettingsAnswer a) { setAutomaticLimit(int64_t(gigabytes), std::move(a)); });
}
SettingsCall* SettingsService::checkMove(const QString& drive, const QString& diskName) {
  return track([this, d = text(drive), disk = namedOnly(diskName)](SettingsAnswer a) { checkMove(d, disk, std::move(a)); });
}
SettingsCall* SettingsService::moveStore(const QString& drive, const QString& diskName) {
  return track([this, d = text(drive), disk = namedOnly(diskName)](SettingsAnswer a) { moveStore(d, disk, std::move(a)); });
}
SettingsCall* SettingsService::cancelMove(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { cancelMove(d, std::move(a)); });
}
SettingsCall* SettingsService::letGoOfAwayDisk(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { letGoOfAwayDisk(d, std::move(a)); });
}
SettingsCall* SettingsService::answerAwayDisk(const QString& drive, int answerByte) {
  return track([this, d = text(drive), answerByte](SettingsAnswer a) {
    if (answerByte < 0 || answerByte > 2) {
      answerLater(std::move(a), unknownValue());
    } else {
      answerAwayDisk(d, uint8_t(answerByte), std::move(a));
    }
  });
}
void SettingsService::forgetMove(const QString& drive) { forgetMove(text(drive)); }
SettingsCall* SettingsService::setDriveLimit(const QString& drive, const QVariant& gigabytes) {
  std::optional<int64_t> limit;
  if (gigabytes.isValid() && !gigabytes.isNull()) limit = gigabytes.toLongLong();
  return track([this, d = text(drive), limit](SettingsAnswer a) { setDriveLimit(d, limit, std::move(a)); });
}
SettingsCall* SettingsService::setMountWhen(const QString& drive, bool atStartUp, bool on) {
  const mounting::Moment moment = atStartUp ? mounting::Moment::startUp : mounting::Moment::signIn;
  return track([this, d = text(drive), moment, on](SettingsAnswer a) { setMountWhen(d, moment, on, std::move(a)); });
}
SettingsCall* SettingsService::clearCache(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { clearCache(d, std::move(a)); });
}
SettingsCall* SettingsService::removeKeptOffline(const QString& drive, const QString& folder) {
  return track([this, d = text(drive), f = text(folder)](SettingsAnswer a) { removeKeptOffline(d, f, std::move(a)); });
}
SettingsCall* SettingsService::renameDrive(const QString& drive, const QString& name) {
  return track([this, d = text(drive), n = text(name)](SettingsAnswer a) { renameDrive(d, n, std::move(a)); });
}
SettingsCall* SettingsService::setColour(const QString& drive, const QString& colour) {
  return track([this, d = text(drive), c = text(colour)](SettingsAnswer a) { setColour(d, c, std::move(a)); });
}
SettingsCall* SettingsService::setWhoCanOpen(const QString& drive, const QString& who) {
  const auto known = whoCanOpenFromRaw(text(who));
  return track([this, d = text(drive), known](SettingsAnswer a) {
    if (known) {
      setWhoCanOpen(d, *known, std::move(a));
    } else {
      answerLater(std::move(a), unknownValue());
    }
  });
}
SettingsCall* SettingsService::askManager(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { askManager(d, std::move(a)); });
}
SettingsCall* SettingsService::retireDrive(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { retireDrive(d, std::move(a)); });
}
SettingsCall* SettingsService::bringBack(const QString& drive) {
  return track([this, d = text(drive)](SettingsAnswer a) { bringBack(d, std::move(a)); });
}
SettingsCall* SettingsService::signOutThisDevice() {
  return track([this](SettingsAnswer a) { signOutThisDevice(std::move(a)); });
}
SettingsCall* SettingsService::openAccountWeb() {
  return track([this](SettingsAnswer a) { openAccountWeb(std::move(a)); });
}
SettingsCall* SettingsService::renameOrganization(const QString& name) {
  return track([this, n = text(name)](SettingsAnswer a) { renameOrganization(n, std::move(a)); });
}
SettingsCall* SettingsService::setMark() {
  return track([this](SettingsAnswer a) { setMark(std::move(a)); });
}
SettingsCall* SettingsService::setGuestDeviceLimit(int devices) {
  return track([this, devices](SettingsAnswer a) { setGuestDeviceLimit(devices, std::move(a)); });
}
SettingsCall* SettingsService::openBilling() {
  return track([this](SettingsAnswer a) { openBilling(std::move(a)); });
}

void confirmThen(const SettingsService& service, ConfirmAsking* asker, const SettingsConfirm& question,
                 std::function<void(SettingsAnswer)> start, SettingsAnswer answered) {
  if (service.confirmsOwnActions()) {
    start(std::move(answered));
    return;
  }
  // Without a host to ask, nothing destructive runs unconfirmed.
  if (!asker) return;
  asker->ask(question, [asker, start = std::move(start), answered = std::move(answered)](ConfirmAnswer answer) {
    if (answer != ConfirmAnswer::verb) return;
    start([asker, answered](const SettingsOutcome& outcome) {
      asker->dismiss();
      if (answered) answered(outcome);
    });
  });
}

}  // namespace pelk::app::views
