// Safeguards: the one gate between every control that costs the person something and the work
// behind it. A control names a Safeguard::Action of a kind; the action's tier decides: tier 0
// runs at once (on a later turn of the event loop), tier 1 after a question whose cost line
// states a number, tier 2 after the person types the expected name, tier 3 never. Whatever runs
// receives an answer (the action, a token under this process's key, and the digest of what it is
// about), which the work checks where it is spent (spend_check.h). An ask of a kind that cannot
// carry the action, or of a restarting kind through `ask`, is refused as the wrong question.
//
// At most one question is open (`pending`); a presenter shows `panel`: the question, or the
// sentence of the last refusal. Forged-token notices ("com.omberlux.pelkos.safeguard.forged")
// reach `refuse` with their "words": at once on the GUI thread, queued to it from any other.
//
// Ownership and threads: the application's delegate (AppState) makes exactly one, at start, on the
// GUI thread, keeps it for the life of the process and hands a pointer to every model and view that
// asks (the settings, the tray and its device rows and cache model, the main window, the search
// palette, the restart and take-over commands, the update controller). Every member is called on
// the GUI thread; confirmed work runs inside `confirm`, tier-0 work and mountUnprompted on a later
// turn of that thread's event loop. Only the forged-notice observer is entered from other threads,
// and it touches nothing but a queued call. Destroying it stops the observer first.
#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/spine/tokens/action_token.h"
#include "platform/desktop/app_log.h"

namespace pelk::spine {

class Safeguards : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application makes its one Safeguards")
  // "question", "refused", or "" when there is nothing to show.
  Q_PROPERTY(QString panelKind READ panelKind NOTIFY panelChanged)
  Q_PROPERTY(QString questionId READ questionId NOTIFY panelChanged)
  Q_PROPERTY(QString title READ title NOTIFY panelChanged)
  Q_PROPERTY(QString cost READ cost NOTIFY panelChanged)
  // The confirming button's words: the verb, else the title.
  Q_PROPERTY(QString confirmWords READ confirmWords NOTIFY panelChanged)
  Q_PROPERTY(QString alternateVerb READ alternateVerb NOTIFY panelChanged)
  Q_PROPERTY(QString expectedName READ expectedName NOTIFY panelChanged)
  // Tier 2 and 3 questions show a field bound to `typed`.
  Q_PROPERTY(bool asksForName READ asksForName NOTIFY panelChanged)
  Q_PROPERTY(QString typed READ typedText WRITE setTypedText NOTIFY typedChanged)
  Q_PROPERTY(QString refusal READ refusalText NOTIFY refusalChanged)

 public:
  using Work = std::function<void(const SafeguardAnswer&)>;
  struct Alternate {
    std::string verb;
    Work go;
  };
  // What an ask carries besides its kind and action.
  struct Question {
    std::string title;
    std::string cost;                  // empty: no cost line
    std::optional<std::string> verb;   // none: the button reads the title
    std::string name;                  // the name a tier-2 question wants typed
    std::optional<std::string> scope;  // the id of what is acted on (a device), digested into the answer
    std::function<void()> cancelled;   // run when the question is dropped or replaced unanswered
    std::optional<Alternate> alternate;
    Work go;
  };
  struct Pending {
    QUuid id;
    Safeguard::Kind kind;
    Safeguard::Action action;
    Question question;
  };
  struct Panel {
    enum class Kind { question, refused };
    Kind kind;
    const Pending* pending = nullptr;  // question
    std::string sentence;              // refused
  };

  static constexpr const char* kWrongQuestion =
      "This button asked the wrong question, so nothing ran. Collect diagnostics and send them to us.";

  explicit Safeguards(QObject* parent = nullptr);
  ~Safeguards() override;

  // For a kind that does not restart the agent.
  void ask(Safeguard::Kind kind, Safeguard::Action action, Question question);
  // For a kind that restarts the agent (Restart).
  void askRestart(Safeguard::Kind kind, Safeguard::Action action, Question question);
  // Answers the open question with its work, or with the alternate's.
  Q_INVOKABLE void confirm(bool alternate);
  Q_INVOKABLE void cancel();
  void refuse(const std::string& sentence);
  std::optional<Panel> panel() const;
  // The mount action, no question and no token: calls the mount's mountNow() on a later turn.
  Q_INVOKABLE void mountUnprompted(QObject* mount);
  // A tier-0 action that no kind carries and the caller runs itself (collecting diagnostics): its
  // "tier 0, no prompt" line, and the last refusal cleared.
  void unprompted(Safeguard::Action action);

  const std::optional<Pending>& pending() const { return pending_; }
  const std::string& typed() const { return typed_; }
  void setTyped(std::string text);
  const std::string& refusal() const { return refusal_; }

 // Why a confirmation of this action is refused with this cost line, expected name and typed
  // text; none when it passes.
  static std::optional<std::string> confirmationRefusal(Safeguard::Action action, const std::string& cost,
                                                        const std::string& name, const std::string& typed);

 signals:
  void panelChanged();
  void typedChanged();
  void refusalChanged();

 protected:
  // Opens the question, replacing an open one (whose `cancelled` runs): the last step of an ask
  // whose kind carries the action and whose tier asks.
  void open(Safeguard::Kind kind, Safeguard::Action action, Question question);

 private:
  void askChecked(Safeguard::Kind kind, Safeguard::Action action, Question question);
  void setRefusal(std::string sentence);
  void setPending(std::optional<Pending> pending);
  // Drops the open question (and the typed text), sets the refusal, then runs the dropped
  // question's `cancelled`.
  void drop(std::string refusal);

  QString panelKind() const;
  QString questionId() const;
  QString title() const;
  QString cost() const;
  QString confirmWords() const;
  QString alternateVerb() const;
  QString expectedName() const;
  bool asksForName() const;
  QString typedText() const { return QString::fromStdString(typed_); }
  void setTypedText(const QString& text) { setTyped(text.toStdString()); }
  QString refusalText() const { return QString::fromStdString(refusal_); }

  std::optional<Pending> pending_;
  std::string typed_;
  std::string refusal_;
  desktop::AppLogger log_;
  // The forged-notice observer's way back to this object, cleared before it goes.
  struct Forgeries;
  std::shared_ptr<Forgeries> forgeries_;
  uint64_t registration_ = 0;
};

}  // namespace pelk::spine
