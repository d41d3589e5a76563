/*
 * Holds at most one pending question and decides when its work may run. ask and askRestart both
 * lead to askChecked, which refuses, runs tier 0 work without a prompt, or opens a question that
 * ends in confirm or is dropped or replaced. confirm mints an answer and hands it to the work,
 * while a dropped question has its cancelled called. A forged-token notice, from whichever thread,
 * is brought to the owner's thread, where it drops the open question and shows the notice's words
 * as the refusal.
 */
#include "app/spine/tokens/safeguards.h"

#include <QChar>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <mutex>

#include "app/spine/tokens/in_process_notices.h"
#include "app/spine/tokens/spend_check.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace pelk::spine {

// Shared by the owner and its observer, so the lock outlives the owner if an observer is still
// running. owner is null once the destructor has finished.
struct Safeguards::Forgeries {
  std::mutex lock;
  Safeguards* owner = nullptr;
};

namespace {

bool holdsDecimalDigit(const std::string& text) {
  // Goes by whole code points and their Unicode category, so digits of other scripts count,
  // including those outside the 16-bit range.
  for (uint c : QString::fromStdString(text).toUcs4())
    if (QChar::category(c) == QChar::Number_DecimalDigit) return true;
  return false;
}

std::string trimmedNfc(const std::string& text) { return platform::to_nfc(platform::trim_white_space(text)); }

}  // namespace

Safeguards::Safeguards(QObject* parent)
    : QObject(parent), log_(desktop::appLogger("safeguard")), forgeries_(std::make_shared<Forgeries>()) {
  forgeries_->owner = this;
  std::weak_ptr<Forgeries> weak = forgeries_;
  registration_ = InProcessNotices::shared().observe(std::string(kForgedNotice), [weak](const NoticeInfo& info) {
    auto words = info.find("words");
    if (words == info.end()) return;
    auto way = weak.lock();
    if (!way) return;
    // On another thread this is held until the call is queued, which makes the owner's destructor
    // wait.
    std::unique_lock hold(way->lock);
    Safeguards* owner = way->owner;
    if (!owner) return;
    if (QThread::currentThread() == owner->thread()) {
      // The owner goes only on this thread, so it stays while the refusal runs unlocked (its
      // `cancelled` may post a notice of its own).
      hold.unlock();
      owner->refuse(words->second);
      return;
    }
    // Queued while the owner is known to be alive; a queued call to an object that has gone is
    // dropped with it.
    QPointer<Safeguards> target(owner);
    QMetaObject::invokeMethod(
        owner,
        [target, sentence = words->second] {
          if (target) target->refuse(sentence);
        },
        Qt::QueuedConnection);
  });
}

Safeguards::~Safeguards() {
  // Removal comes first to stop later notices, but a post that already gathered this observer can
  // still call it. The lock and the null owner cover that one.
  InProcessNotices::shared().remove(registration_);
  std::lock_guard hold(forgeries_->lock);
  forgeries_->owner = nullptr;
}

void Safeguards::setRefusal(std::string sentence) {
  if (sentence == refusal_) return;
  refusal_ = std::move(sentence);
  emit refusalChanged();
  emit panelChanged();
}

void Safeguards::setTyped(std::string text) {
  if (text == typed_) return;
  typed_ = std::move(text);
  emit typedChanged();
}

void Safeguards::setPending(std::optional<Pending> pending) {
  pending_ = std::move(pending);
  emit panelChanged();
}

void Safeguards::drop(std::string refusal) {
  // The question is taken out and the state settled before cancelled runs, so a question asked
  // from inside cancelled is not wiped by this call.
  std::optional<Pending> dropped = std::move(pending_);
  setPending(std::nullopt);
  setTyped("");
  setRefusal(std::move(refusal));
  if (dropped && dropped->question.cancelled) dropped->question.cancelled();
}

void Safeguards::ask(Safeguard::Kind kind, Safeguard::Action action, Question question) {
  if (Safeguard::restartsTheAgent(kind)) {
    log_.error("%{public}s asked for a %{public}s outside its door; refused", Safeguard::rawValue(action),
               Safeguard::shortName(kind));
    // Leave and Restart questions open through askRestart only. refuse also drops a question that
    // is already open.
    return refuse(kWrongQuestion);
  }
  askChecked(kind, action, std::move(question));
}

void Safeguards::askRestart(Safeguard::Kind kind, Safeguard::Action action, Question question) {
  askChecked(kind, action, std::move(question));
}

void Safeguards::askChecked(Safeguard::Kind kind, Safeguard::Action action, Question question) {
  if (!Safeguard::allows(kind, action)) {
    log_.error("%{public}s cannot confirm %{public}s; refused", Safeguard::rawValue(action), Safeguard::shortName(kind));
    return refuse(kWrongQuestion);
  }
  if (Safeguard::tier(action) == 0) {
    log_.log("%{public}s: tier 0, no prompt", Safeguard::rawValue(action));
    setRefusal("");
    // A question already open stays as it is. The work is queued, so it runs after ask has
    // returned, and it is dropped if this object goes first.
    const SafeguardAnswer answer = mintAnswer(kind, action, question.scope);
    QMetaObject::invokeMethod(
        this, [go = std::move(question.go), answer] { if (go) go(answer); }, Qt::QueuedConnection);
    return;
  }
  open(kind, action, std::move(question));
}

void Safeguards::open(Safeguard::Kind kind, Safeguard::Action action, Question question) {
  // The new question replaces an open one, whose work never runs.
  std::optional<Pending> replaced = std::move(pending_);
  pending_.reset();
  if (replaced && replaced->question.cancelled) replaced->question.cancelled();
  setRefusal("");
  setTyped("");
  setPending(Pending{QUuid::createUuid(), kind, action, std::move(question)});
}

std::optional<std::string> Safeguards::confirmationRefusal(Safeguard::Action action, const std::string& cost,
                                                           const std::string& name, const std::string& typed) {
  switch (Safeguard::tier(action)) {
    case 0:
      return std::nullopt;
    case 1:
      // The cost has to show a figure before it can be confirmed; "Frees 0 GB on this device."
      // passes because of its 0.
      if (holdsDecimalDigit(cost)) return std::nullopt;
      return std::string(
          "This prompt could not tell you what the action costs, so it will not run it. Collect diagnostics and send "
          "them to us.");
    case 2: {
      const std::string expected = trimmedNfc(name);
      // An empty expected name never matches; otherwise an empty field would confirm a question
      // that names nothing.
      if (!expected.empty() && trimmedNfc(typed) == expected) return std::nullopt;
      return "Type " + name + " exactly to continue.";
    }
    default:
      return std::string(
          "This one needs to check that a person is here, and PELK DRIVE cannot do that yet. It will not run without it.");
  }
}

void Safeguards::confirm(bool alternate) {
  if (!pending_) return;
  if (alternate && !pending_->question.alternate) return;
  if (auto refused = confirmationRefusal(pending_->action, pending_->question.cost, pending_->question.name, typed_)) {
    log_.error("%{public}s refused: %{public}s", Safeguard::rawValue(pending_->action), *refused);
    // The question stays pending, so the typed name can be corrected and confirmed again.
    setRefusal(*refused);
    return;
  }
  log_.log("%{public}s: confirmed at tier %ld", Safeguard::rawValue(pending_->action),
           static_cast<int64_t>(Safeguard::tier(pending_->action)));
  // Taken out before the work runs: a second confirm finds nothing pending, and the work can ask a
  // question of its own.
  Pending confirmed = std::move(*pending_);
  setPending(std::nullopt);
  setTyped("");
  setRefusal("");
  // The answer is minted at the moment its work runs.
  const SafeguardAnswer answer = mintAnswer(confirmed.kind, confirmed.action, confirmed.question.scope);
  Work& work = alternate ? confirmed.question.alternate->go : confirmed.question.go;
  if (work) work(answer);
}

// Also clears a refusal left showing with no question open.
void Safeguards::cancel() { drop(""); }

void Safeguards::refuse(const std::string& sentence) { drop(sentence); }

std::optional<Safeguards::Panel> Safeguards::panel() const {
  // The question wins when a refused confirm leaves both set. The pointer is into pending_, so it
  // holds only until the pending question changes.
  if (pending_) return Panel{Panel::Kind::question, &*pending_, {}};
  if (!refusal_.empty()) return Panel{Panel::Kind::refused, nullptr, refusal_};
  return std::nullopt;
}

void Safeguards::unprompted(Safeguard::Action action) {
  log_.log("%{public}s: tier 0, no prompt", Safeguard::rawValue(action));
  setRefusal("");
}

void Safeguards::mountUnprompted(QObject* mount) {
  log_.log("%{public}s: tier 0, no prompt", "mount");
  setRefusal("");
  QPointer<QObject> target(mount);
  // Called by name through the meta-object system, so mountNow has to be a slot or Q_INVOKABLE. A
  // mount gone by then is skipped.
  QMetaObject::invokeMethod(
      this, [target] { if (target) QMetaObject::invokeMethod(target, "mountNow"); }, Qt::QueuedConnection);
}

QString Safeguards::panelKind() const {
  auto p = panel();
  if (!p) return {};
  return p->kind == Panel::Kind::question ? QStringLiteral("question") : QStringLiteral("refused");
}
QString Safeguards::questionId() const { return pending_ ? pending_->id.toString(QUuid::WithoutBraces) : QString(); }
QString Safeguards::title() const { return pending_ ? QString::fromStdString(pending_->question.title) : QString(); }
QString Safeguards::cost() const { return pending_ ? QString::fromStdString(pending_->question.cost) : QString(); }
QString Safeguards::confirmWords() const {
  if (!pending_) return {};
  return QString::fromStdString(pending_->question.verb.value_or(pending_->question.title));
}
QString Safeguards::alternateVerb() const {
  if (!pending_ || !pending_->question.alternate) return {};
  return QString::fromStdString(pending_->question.alternate->verb);
}
QString Safeguards::expectedName() const { return pending_ ? QString::fromStdString(pending_->question.name) : QString(); }
bool Safeguards::asksForName() const { return pending_ && Safeguard::tier(pending_->action) >= 2; }

}  // namespace pelk::spine
