// SupportReconnect: the Reconnect button of the support panel, over the agent model, the transfers
// and the safeguards it is handed. With saves still owed the safeguards ask first (their sheet
// shows "Reconnect" with what the restart costs, the owed bytes named); with nothing owed the panel
// shows its own alert, and its Reconnect runs at once as a tier-0 action. Either way the answer's
// token goes with the transfers' summary to DaemonAgent::reconnect, which checks it again.
//
// Ownership and threads: the panel makes one and sets the three objects (not owned; null until
// set, and then nothing runs). GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <string>

#include "app/models/transfers.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"

namespace pelk::app::views {

class SupportReconnect : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* agent READ agent WRITE setAgent NOTIFY changed)
  Q_PROPERTY(QObject* transfers READ transfers WRITE setTransfers NOTIFY changed)
  Q_PROPERTY(QObject* safeguards READ safeguards WRITE setSafeguards NOTIFY changed)

 public:
  explicit SupportReconnect(QObject* parent = nullptr);

  QObject* agent() const { return agent_; }
  void setAgent(QObject* agent);
  QObject* transfers() const { return transfers_; }
  void setTransfers(QObject* transfers);
  QObject* safeguards() const { return safeguards_; }
  void setSafeguards(QObject* safeguards);

  // The bytes saved here and not uploaded yet (0 without transfers).
  uint64_t owedBytes() const;
  // Whether the press asks through the safeguards rather than the panel's alert.
  Q_INVOKABLE bool owesBytes() const { return owedBytes() > 0; }
  // The alert's message, worked out when it shows: the restart's explanation with the owed bytes.
  Q_INVOKABLE QString alertMessage() const;
  // Asks for a reconnect: a question when bytes are owed, else at once.
  Q_INVOKABLE void requestReconnect();
  // Runs the reconnect for an answer: the summary taken now, then the agent's reconnect.
  void startReconnect(spine::Safeguard::Action action, const spine::SafeguardAnswer& answer);

 signals:
  void changed();

 private:
  // The owed bytes as the decimal byte-count text, none when nothing is owed.
  std::optional<std::string> owedText() const;

  QPointer<spine::DaemonAgent> agent_;
  QPointer<models::Transfers> transfers_;
  QPointer<spine::Safeguards> safeguards_;
};

}  // namespace pelk::app::views
