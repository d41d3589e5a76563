// FreshSignIn: the one place the application gets proof that the signed-in person signed in
// moments ago, which some team changes need (inviting an Admin, making someone an Admin). It
// offers the token of the last fresh sign-in for 480 seconds on the boot clock (it counts the time
// the machine sleeps, so a token held across a night is not offered as fresh); otherwise a
// caller asks the person with token(title), which publishes one open question (the sheet over
// the main window shows it) and answers once the question ends: with the token of a fresh sign-in
// through the account model's browser sign-in (startSignIn), or with none when the person cancels
// or closes it. While a question is open a second caller gets none at once; nothing queues.
//
// The held token lives in memory only and is never logged. The account model is held weakly: a
// sign-in asked for without one ends the question with none.
//
// Thread-safety: a GUI-thread object; every method runs there, and answers come back there.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop/app_log.h"

namespace pelk::app::account {

class AccountModel;

class FreshSignIn : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the application has one fresh sign-in")
  Q_PROPERTY(bool asking READ asking NOTIFY askChanged)
  Q_PROPERTY(QString title READ titleText NOTIFY askChanged)
  Q_PROPERTY(Phase phase READ phase NOTIFY askChanged)
  Q_PROPERTY(QString failure READ failureText NOTIFY askChanged)

 public:
  // While a question is open: waiting for the person to start, the browser sign-in running, or
  // that sign-in failed (with its sentence) and the person may try again or cancel.
  enum class Phase { Ask, SigningIn, Failed };
  Q_ENUM(Phase)

  struct Ask {
    std::string title;
    Phase phase = Phase::Ask;
    std::string failure;  // the sentence of a failed sign-in, " Nothing changed." included
    bool operator==(const Ask&) const = default;
  };

  // A reading of a clock that keeps counting while the machine sleeps.
  using Clock = std::function<std::chrono::nanoseconds()>;
  // How long a fresh sign-in's token is offered again.
  static constexpr std::chrono::seconds kHeldFor{480};

  // The live clock is CLOCK_BOOTTIME.
  explicit FreshSignIn(Clock bootClock = liveBootClock(), QObject* parent = nullptr);
  static Clock liveBootClock();

  // The application's instance, made on first use on the GUI thread and kept to the end.
  static FreshSignIn& shared();

  // The account model whose browser sign-in startSignIn runs (held weakly).
  void setAccount(AccountModel* account);

  // The last fresh sign-in's token while fewer than 480 s have passed since it came.
  std::optional<std::string> heldToken() const;

  // Opens the question with the title and answers when it ends; with none at once while another
  // question is open (that one keeps its caller).
  void token(const std::string& title, std::function<void(std::optional<std::string>)> answer);

  // Ends the question, answering its caller with the token or none.
  void finish(std::optional<std::string> token);
  // The sheet's Cancel.
  Q_INVOKABLE void cancel() { finish(std::nullopt); }
  // The sheet's Sign in again: the account model's fresh browser sign-in. A token is held (also
  // when the question was cancelled meanwhile) and ends the question; a failure keeps it open with
  // its sentence.
  Q_INVOKABLE void startSignIn();
  // The sheet closed without a button: ignored while signing in, else Cancel.
  Q_INVOKABLE void overlayClosed();

  const std::optional<Ask>& ask() const { return ask_; }

  bool asking() const { return ask_.has_value(); }
  QString titleText() const { return QString::fromStdString(ask_ ? ask_->title : ""); }
  Phase phase() const { return ask_ ? ask_->phase : Phase::Ask; }
  QString failureText() const { return QString::fromStdString(ask_ ? ask_->failure : ""); }

 signals:
  void askChanged();

 private:
  void setAsk(std::optional<Ask> ask);

  Clock bootClock_;
  desktop::AppLogger log_;
  QPointer<AccountModel> account_;
  std::optional<Ask> ask_;
  std::function<void(std::optional<std::string>)> waiter_;
  std::optional<std::pair<std::string, std::chrono::nanoseconds>> held_;
};

}  // namespace pelk::app::account
