/*
 * Drives the recovery screen through its phases: typing, opening, then opened, refused or
 * unreachable. open hands a copy of the typed text to a worker, the result is posted back to the
 * application object, and ended and finish turn it into a phase and a sentence. The typed text is
 * a secret, so each copy made here is overwritten after use.
 */
#include "app/models/recover_model.h"

#include <openssl/crypto.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTextBoundaryFinder>

#include "app/account/gateway_dispatch.h"
#include "app/models/recover_drives.h"
#include "app/spine/daemon/shared_client.h"
#include "platform/desktop/app_places.h"

namespace pelk::app::models {
namespace {

// Overwrites the string's own buffer (a shared one is left to its other holders) and empties it.
void wipe(QString& text) {
  if (!text.isEmpty()) {
    QChar* chars = text.data();
    OPENSSL_cleanse(chars, static_cast<size_t>(text.size()) * sizeof(QChar));
  }
  text.clear();
}

}  // namespace

std::string closedDrivesSentence(int64_t n) {
  return n == 1 ? "1 drive on this device is closed." : std::to_string(n) + " drives on this device are closed.";
}

std::string openedDrivesSentence(int64_t n) {
  return "You're back in. Your files weren't touched. " + (n == 1 ? std::string("1 drive is") : std::to_string(n) + " drives are") +
         " open on this device.";
}

const std::string& silentDaemonSentence() {
  static const std::string sentence =
      "PELK DRIVE's helper isn't answering, so nothing was tried. Your files weren't touched. Quit and reopen PELK "
      "DRIVE, then try again.";
  return sentence;
}

RecoverModel::RecoverModel(QObject* parent) : RecoverModel(liveAttempt(), liveGuiWaits(), kSlowAfter, parent) {}

RecoverModel::RecoverModel(Attempt attempt, GuiWaits waits, std::chrono::milliseconds slowAfter, QObject* parent)
    : QObject(parent), attempt_(std::move(attempt)), waits_(std::move(waits)), slowAfter_(slowAfter) {}

// Text still in the field when the model goes away is overwritten too.
RecoverModel::~RecoverModel() { wipe(typed_); }

RecoverModel::Attempt RecoverModel::liveAttempt() {
  return [](const std::string& typed) -> RecoverAttemptResult {
    const DaemonClient* client = sharedDaemonClient(desktop::AppPlaces::fromEnvironment().shared());
    // This is the failure that finish shows as unreachable. Once there is a client, a request that
    // fails inside recover comes back as a DriveRecovery refusal and is shown as refused.
    if (!client) return Err(RecoverAttemptError{DaemonError{DaemonError::notConnected}});
    auto recovered = DaemonDriveKeys::recover(typed, *client);
    if (recovered.ok()) return *recovered;
    // Widens the two-way error to the attempt's type, which can also hold a DaemonError.
    return Err(std::visit([](const auto& refusal) { return RecoverAttemptError{refusal}; }, recovered.error()));
  };
}

void RecoverModel::setTyped(const QString& typed) {
  if (typed == typed_) return;
  // Taken before the change, so that canOpenChanged is emitted only when the answer really
  // differs.
  const bool could = canOpen();
  // Assigning alone would release the old buffer with its characters still in it.
  wipe(typed_);
  typed_ = typed;
  emit typedChanged();
  if (canOpen() != could) emit canOpenChanged();
}

void RecoverModel::clearTyped() { setTyped(QString()); }

// Counts what a reader sees as characters, leaving out separators: "AB-12 " gives 4, and a letter
// with a combining accent counts once.
int RecoverModel::typedCount() const {
  int count = 0;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, typed_);
  for (qsizetype at = 0; at < typed_.size();) {
    qsizetype next = clusters.toNextBoundary();
    // At the end the finder returns -1; stepping to the end of the text instead keeps the loop
    // moving forward.
    if (next <= at) next = typed_.size();
    // A cluster of white space alone ("\r\n" is one) or a hyphen is left out. Read in place: a
    // copy of what was typed would be one more to wipe.
    bool skipped = true;
    for (qsizetype i = at; i < next; ++i) {
      char32_t c = typed_[i].unicode();
      // A surrogate pair is judged as one code point, and the extra step passes over its second
      // half.
      if (typed_[i].isHighSurrogate() && i + 1 < next && typed_[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(typed_[i], typed_[i + 1]);
        ++i;
      }
      skipped = skipped && (QChar::isSpace(c) || c == U'-');
    }
    if (!skipped) ++count;
    at = next;
  }
  return count;
}

void RecoverModel::setPhase(Phase phase, bool slow) {
  const bool could = canOpen();
  phase_ = phase;
  slow_ = slow;
  emit phaseChanged();
  if (canOpen() != could) emit canOpenChanged();
}

void RecoverModel::open() {
  // Text of only spaces and hyphens starts nothing, and neither does a second press while an
  // attempt is running.
  if (typedCount() == 0 || phase_ == Phase::Opening) return;
  QByteArray utf8 = typed_.toUtf8();
  // Shared so that the worker's closure and this call refer to one buffer, which the worker
  // overwrites after the attempt; the UTF-8 bytes it came from are wiped right away.
  auto text = std::make_shared<std::string>(utf8.constData(), static_cast<size_t>(utf8.size()));
  OPENSSL_cleanse(utf8.data(), static_cast<size_t>(utf8.size()));
  setPhase(Phase::Opening);

  // Each attempt has its own number, so ending one drops that attempt's slow mark and no other.
  const uint64_t id = ++attempts_;
  std::unique_ptr<GuiWait> mark = waits_();
  mark->start(slowAfter_, [this] {
    // The phase may have moved on by the time the mark fires, so it is checked again.
    if (phase_ == Phase::Opening) setPhase(Phase::Opening, true);
  });
  slowMarks_[id] = std::move(mark);

  // The model may be destroyed while the worker runs. The worker uses only its own copy of the
  // attempt and the text, and the pointer is tested in the posted closure before ended is called.
  QPointer<RecoverModel> self(this);
  account::runOnWorker([self, id, attempt = attempt_, text] {
    auto result = std::make_shared<RecoverAttemptResult>(attempt(*text));
    OPENSSL_cleanse(text->data(), text->size());
    account::postTo(QCoreApplication::instance(), [self, id, result] {
      if (self) self->ended(id, *result);
    });
  });
}

void RecoverModel::ended(uint64_t attempt, const RecoverAttemptResult& result) {
  slowMarks_.erase(attempt);
  finish(result);
}

void RecoverModel::retype() {
  if (phase_ != Phase::Typing) setPhase(Phase::Typing);
}

void RecoverModel::finish(const RecoverAttemptResult& result) {
  // The field is emptied whatever the result, so trying again means typing the key again.
  clearTyped();
  if (result.ok()) {
    // The outcome and the sentence are set before the phase in each branch, because phaseChanged
    // makes listeners read them.
    outcome_ = *result;
    sentence_.clear();
    return setPhase(Phase::Opened);
  }
  const RecoverAttemptError& error = result.error();
  if (const auto* key = std::get_if<RecoveryKey::Refusal>(&error)) {
    sentence_ = QString::fromStdString(key->kitSentence());
    return setPhase(Phase::Refused);
  }
  if (const auto* recovery = std::get_if<DriveRecovery::Refusal>(&error)) {
    sentence_ = QString::fromStdString(recovery->sentence());
    return setPhase(Phase::Refused);
  }
  // Only a DaemonError is left here; it has no sentence of its own, and the phase alone tells the
  // screen.
  sentence_.clear();
  setPhase(Phase::Unreachable);
}

QString RecoverModel::openedLine() const {
  return phase_ == Phase::Opened ? QString::fromStdString(openedDrivesSentence(outcome_.opened)) : QString();
}

QString RecoverModel::stillClosedLine() const {
  // Shown only after a success that left drives waiting. With 2 left it reads "2 drives on this
  // device are closed. They need a different key."
  if (phase_ != Phase::Opened || outcome_.stillWaiting < 1) return {};
  return QString::fromStdString(closedDrivesSentence(outcome_.stillWaiting) + " They need a different key.");
}

}  // namespace pelk::app::models
