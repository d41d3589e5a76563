#pragma once
// KeptOfflineModel: the kept-offline list of a drive's On this device tab for QML. It draws the
// KeptState it is handed (it never loads or changes one), keeps the typed filter and the last
// removal's answer, and sends the list's actions through the settings service. A removal always
// asks the confirmation host first, whatever the service says of confirming its own actions: the
// service's own question is about clearing a cache, not about a folder. Without a host nothing is
// removed.
//
// Thread-safety: a QObject of the GUI thread; answers arrive there.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/views/settings/drive/kept_state_value.h"
#include "app/services/settings/settings_outcome.h"
#include "app/services/settings/settings_service.h"

namespace pelk::app::views {

class KeptOfflineModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::app::views::KeptStateValue state READ state WRITE setState NOTIFY changed)
  Q_PROPERTY(QString drive READ drive WRITE setDrive NOTIFY changed)
  Q_PROPERTY(pelk::app::views::SettingsService* service READ service WRITE setService NOTIFY changed)
  // The ConfirmHost asked before a removal; null asks nothing and removes nothing.
  Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY changed)
  Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  // The sentence of an unavailable or failed state; "" otherwise.
  Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
  // Loaded with no folders at all.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(bool showsFilter READ showsFilter NOTIFY changed)
  // The visible folders: [{ id, title, caption, waiting, divider }], caption "" unless waiting.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
  // A settingsOutcome, or null before any answer.
  Q_PROPERTY(QVariant outcome READ outcome NOTIFY changed)
  Q_PROPERTY(QString outcomeTone READ outcomeTone NOTIFY changed)

 public:
  explicit KeptOfflineModel(QObject* parent = nullptr) : QObject(parent) {}

  KeptStateValue state() const { return state_; }
  void setState(const KeptStateValue& state);
  QString drive() const { return drive_; }
  void setDrive(const QString& drive);
  SettingsService* service() const { return service_; }
  void setService(SettingsService* service);
  QObject* host() const { return host_; }
  void setHost(QObject* host);
  QString filter() const { return filter_; }
  void setFilter(const QString& filter);

  QString kind() const { return state_.kind(); }
  QString sentence() const;
  bool empty() const;
  QString summary() const;
  bool showsFilter() const;
  QVariantList rows() const;
  bool scrolls() const;
  QVariant outcome() const;
  QString outcomeTone() const;

  Q_INVOKABLE void remove(const QString& folder);
  Q_INVOKABLE void freeUpSpace();
  Q_INVOKABLE void tryAgain();

 signals:
  void changed();

 private:
  KeptStateValue state_;
  QString drive_;
  QPointer<SettingsService> service_;
  QPointer<QObject> host_;
  QString filter_;
  std::optional<SettingsOutcome> outcome_;
};

}  // namespace pelk::app::views
