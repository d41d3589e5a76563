/*
 * Stands in for the settings service by writing each call down as a line of text and answering
 * with an outcome chosen beforehand. Most actions are one-line overrides that meet in
 * answerScripted, which records the call, looks up the outcome, announces the call, then sends the
 * answer or holds it back. A few record and announce without that path, so scripting and holding
 * don't touch them. The recorded lines are what tests read, so their wording and spacing are part
 * of the contract.
 */
#include "app/views/settings/drive/testing/scripted_drive_service.h"

namespace pelk::app::views::testing {
namespace {

// An unknown name falls through to Done, so a misspelt kind scripts a success.
SettingsOutcome::Kind kindNamed(const QString& kind) {
  if (kind == QLatin1String("started")) return SettingsOutcome::Started;
  if (kind == QLatin1String("notAvailableYet")) return SettingsOutcome::NotAvailableYet;
  if (kind == QLatin1String("offline")) return SettingsOutcome::Offline;
  if (kind == QLatin1String("failed")) return SettingsOutcome::Failed;
  if (kind == QLatin1String("conflict")) return SettingsOutcome::Conflict;
  return SettingsOutcome::Done;
}

// Every field of the disk, so a test sees what a page left out as well as what it sent.
std::string diskLine(const DiskChoice& d) {
  // Spelt out because std::to_string would print a bool as 1 or 0.
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  return d.name + ", free " + std::to_string(d.free) + ", internal " + flag(d.isInternal) + ", connected " +
         flag(d.connected) + ", total " + (d.total ? std::to_string(*d.total) : std::string("none")) + ", path " +
         d.path.value_or("none");
}

}  // namespace

// The outcome stays until scripted again, and is not used up by a call. It is kept by action name
// alone, so one script of "renameDrive" answers for d-1 and d-2 alike. Calls already made keep the
// outcome they were given, even while held.
void ScriptedDriveService::script(const QString& action, const QString& kind, const QString& sentence) {
  scripted_[action.toStdString()] = SettingsOutcome(kindNamed(kind), sentence.toStdString());
}

// The list is swapped out before sending, so a call held during the loop lands in the new, empty
// list instead of changing the one being walked. holding is left as it was: while it stays true,
// later calls wait for another release.
void ScriptedDriveService::release() {
  std::vector<std::function<void()>> held;
  held.swap(held_);
  for (auto& send : held) send();
}

QStringList ScriptedDriveService::callList() const {
  QStringList list;
  for (const std::string& call : calls) list.push_back(QString::fromStdString(call));
  return list;
}

// Unset and empty differ: before soonNames is written the recording service's set applies, while
// writing an empty list means no feature is coming soon.
std::set<SettingsSoon> ScriptedDriveService::soon() const {
  return soon_ ? *soon_ : RecordingSettingsService::soon();
}

// Names that settingsSoonFromRaw doesn't know are skipped and repeats collapse in the set.
void ScriptedDriveService::setSoonNames(const QStringList& names) {
  std::set<SettingsSoon> soon;
  for (const QString& raw : names)
    if (const auto feature = settingsSoonFromRaw(raw.toStdString())) soon.insert(*feature);
  soon_ = std::move(soon);
  emit soonChanged();
}

void ScriptedDriveService::answerScripted(const std::string& action, const std::string& line,
                                          SettingsAnswer answer) {
  calls.push_back(line);
  // Wraps the asker's callback so the count rises after it has run; a test waiting on answered
  // then finds the outcome already taken in. An empty callback is passed over but still counted.
  answer = [this, answer = std::move(answer)](const SettingsOutcome& outcome) {
    if (answer) answer(outcome);
    ++answered_;
    emit answeredChanged();
  };
  const auto found = scripted_.find(action);
  // Copied here, at the time of the call, and carried by value into a held answer.
  const SettingsOutcome outcome = found != scripted_.end() ? found->second : SettingsOutcome::done("");
  // Told after the line is recorded and before the answer is sent or held, so a listener finds the
  // new call in calls with its answer still to come.
  emit called();
  if (holding_) {
    held_.push_back([this, answer = std::move(answer), outcome] { answerLater(answer, outcome); });
    return;
  }
  answerLater(std::move(answer), outcome);
}

// The first text is the key script() uses and the second the recorded line. Arguments go only into
// the line, so they never affect which outcome is chosen.
void ScriptedDriveService::renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) {
  answerScripted("renameDrive", "renameDrive " + drive + " " + name, std::move(answer));
}

void ScriptedDriveService::setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) {
  answerScripted("setColour", "setColour " + drive + " " + colour, std::move(answer));
}

void ScriptedDriveService::retireDrive(const std::string& drive, SettingsAnswer answer) {
  answerScripted("retireDrive", "retireDrive " + drive, std::move(answer));
}

void ScriptedDriveService::bringBack(const std::string& drive, SettingsAnswer answer) {
  answerScripted("bringBack", "bringBack " + drive, std::move(answer));
}

void ScriptedDriveService::askManager(const std::string& drive, SettingsAnswer answer) {
  answerScripted("askManager", "askManager " + drive, std::move(answer));
}

// No limit is recorded as "none", which keeps it apart from a limit of 0, recorded as "0".
void ScriptedDriveService::setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes,
                                         SettingsAnswer answer) {
  answerScripted("setDriveLimit",
                 "setDriveLimit " + drive + " " + (gigabytes ? std::to_string(*gigabytes) : std::string("none")),
                 std::move(answer));
}

// std::to_string widens the byte to an int, so 1 is recorded as the digit "1"; appending the byte
// itself would add a control character.
void ScriptedDriveService::answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) {
  answerScripted("answerAwayDisk", "answerAwayDisk " + drive + " " + std::to_string(answerByte), std::move(answer));
}

void ScriptedDriveService::checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) {
  answerScripted("checkMove", "checkMove " + drive + " " + diskLine(destination), std::move(answer));
}

void ScriptedDriveService::moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) {
  answerScripted("moveStore", "moveStore " + drive + " " + diskLine(destination), std::move(answer));
}

void ScriptedDriveService::cancelMove(const std::string& drive, SettingsAnswer answer) {
  answerScripted("cancelMove", "cancelMove " + drive, std::move(answer));
}

void ScriptedDriveService::letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) {
  answerScripted("letGoOfAwayDisk", "letGoOfAwayDisk " + drive, std::move(answer));
}

// Has no callback, so there is nothing to script or hold and answered doesn't move.
void ScriptedDriveService::forgetMove(const std::string& drive) {
  calls.push_back("forgetMove " + drive);
  emit called();
}

void ScriptedDriveService::setMountWhen(const std::string& drive, mounting::Moment moment, bool on,
                                        SettingsAnswer answer) {
  answerScripted("setMountWhen", "setMountWhen " + drive + " " + std::string(mounting::momentText(moment)) + (on ? " on" : " off"),
                 std::move(answer));
}

void ScriptedDriveService::clearCache(const std::string& drive, SettingsAnswer answer) {
  answerScripted("clearCache", "clearCache " + drive, std::move(answer));
}

void ScriptedDriveService::removeKeptOffline(const std::string& drive, const std::string& folder, SettingsAnswer answer) {
  answerScripted("removeKeptOffline", "removeKeptOffline " + drive + " " + folder, std::move(answer));
}

void ScriptedDriveService::refresh() {
  calls.push_back("refresh");
  emit called();
}

void ScriptedDriveService::openSystemSettings(SystemSettingsPlace place, SettingsAnswer) {
  // Storage is the one place told apart; any other is recorded as "another".
  calls.push_back("openSystemSettings " + std::string(place == SystemSettingsPlace::storage ? "storage" : "another"));
  emit called();
}

// Reports straight away, inside the call and whatever holding says. With no refusal set, report is
// not called at all, so silence stands for a mount that wasn't refused.
void ScriptedDriveService::mountThen(const std::string& drive, std::function<void(const std::string&)> report) {
  calls.push_back("mountThen " + drive);
  emit called();
  if (!mount_refusal_.isEmpty()) report(mount_refusal_.toStdString());
}

}  // namespace pelk::app::views::testing
