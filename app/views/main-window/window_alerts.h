#pragma once
// WindowAlerts: the main window's alert column and its safeguard card, for QML, made from the
// application's models. It decides afresh (model/alert_column.h, model/safeguard_confirm.h)
// whenever one of its inputs changes: the account's and the drive list's ended session, the
// current drive's reach (the drive comes from the root view, which calls `refresh` when its page
// changes), the safeguards' question and refusal, the cache's disk room, the file manager
// extension's status and the login agents' status.
//
// The lines: `reach` is a reach line's fields (TrayValues.reachLine's; an empty headline and
// staleLine while no reach is passed on), `sessionEnded`, `refusal` ("" for none), `agents` (the
// agents' status line while one is down: "Couldn't restart …" or "Not connected"; "" while they
// run or are being started); the disk-room
// banner and the extension's notice read `cache` and `finder` themselves. The card: `asking` while a
// question is open, `confirm` its fields (confirmFields), `typed` the safeguards' typed name.
//
// Ownership and threads: the root view owns it; the models are the application's and outlive it;
// each may be null, and then goes unsaid. GUI thread only.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/main-window/model/alert_column.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::mounting {
class Drives;
}
namespace pelk::app::account {
class AccountModel;
}
namespace pelk::app::models {
class FinderExtensionModel;
}
namespace pelk::spine {
class Safeguards;
class DaemonAgent;
}

namespace pelk::app::views {

class CacheModel;
class SettingsNavigator;

struct AlertModels {
  mounting::Drives* drives = nullptr;
  account::AccountModel* account = nullptr;
  spine::Safeguards* safeguards = nullptr;
  CacheModel* cache = nullptr;
  models::FinderExtensionModel* finder = nullptr;
  // Where "Free up space…" asks for the storage settings.
  SettingsNavigator* navigator = nullptr;
  spine::DaemonAgent* agent = nullptr;
};

class WindowAlerts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the root view makes the window's alerts")
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QVariantMap reach READ reachLine NOTIFY changed)
  Q_PROPERTY(bool sessionEnded READ sessionEnded NOTIFY changed)
  Q_PROPERTY(QString refusal READ refusalText NOTIFY changed)
  Q_PROPERTY(QString agents READ agentsText NOTIFY changed)
  Q_PROPERTY(QObject* cache READ cacheObject CONSTANT)
  Q_PROPERTY(QObject* finder READ finderObject CONSTANT)
  Q_PROPERTY(bool asking READ asking NOTIFY confirmChanged)
  Q_PROPERTY(QVariantMap confirm READ confirmMap NOTIFY confirmChanged)
  Q_PROPERTY(QString typed READ typedText WRITE setTypedText NOTIFY typedChanged)

 public:
  // `currentDrive`: the id of the drive the window shows, none without one. `toAccount`: moves the
  // window to the account place.
  WindowAlerts(AlertModels models, std::function<std::optional<std::string>()> currentDrive,
               std::function<void()> toAccount, QObject* parent = nullptr);

  const std::optional<AlertLines>& lines() const { return lines_; }
  const std::optional<SettingsConfirm>& confirmation() const { return confirm_; }
  bool shown() const { return lines_.has_value(); }
  bool sessionEnded() const { return lines_ && lines_->sessionEnded; }
  bool asking() const { return confirm_.has_value(); }

  // Decides again; the root view calls it when the drive it shows may have changed.
  void refresh();

  // The reach and session-ended lines' "Sign in again": a sign-in, then the account place.
  Q_INVOKABLE void signInAgain();
  // The refusal line's "Dismiss": the question is cancelled, which clears the refusal.
  Q_INVOKABLE void dismissRefusal();
  // The card's answer: "verb" confirms, "alternate" confirms the alternate, "cancel" cancels.
  Q_INVOKABLE void answer(const QString& choice);
  // The disk-room banner's "Free up space…": the storage settings.
  Q_INVOKABLE void freeUpSpace();

 signals:
  void changed();
  void confirmChanged();
  void typedChanged();

 private:
  void followMounts();
  AlertInputs inputs() const;
  QVariantMap reachLine() const;
  QString refusalText() const;
  QString agentsText() const;
  QObject* cacheObject() const;
  QObject* finderObject() const;
  QVariantMap confirmMap() const;
  QString typedText() const;
  void setTypedText(const QString& text);

  AlertModels models_;
  std::function<std::optional<std::string>()> current_drive_;
  std::function<void()> to_account_;
  std::optional<AlertLines> lines_;
  std::optional<SettingsConfirm> confirm_;
};

}  // namespace pelk::app::views
