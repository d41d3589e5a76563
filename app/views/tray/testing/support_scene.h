// The support panel's surroundings for its headless test and its pictures: a diagnostics model
// whose collector waits until the test lets it end, an agent model whose service manager is
// /bin/true and whose settle waits for the test, a transfers model over scripted daemon answers,
// and the real safeguards. Scenes: "idle" (nothing owed), "owed" (1.5 GB still to upload),
// "collecting" (a collection running), "note" (the last collection wrote an archive with paths hidden),
// "reconnecting" (the agent reconnecting).
// Thread-safety: GUI thread only; the held collector waits on a worker until released.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/models/transfers.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/spine/state/daemon_agent.h"
#include "app/spine/tokens/safeguards.h"
#include "app/models/diagnostics_model.h"

namespace pelk::app::views::testing {

class SupportScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString scene READ scene WRITE setScene NOTIFY sceneChanged)
  Q_PROPERTY(QObject* diagnostics READ diagnostics CONSTANT)
  Q_PROPERTY(QObject* agent READ agent CONSTANT)
  Q_PROPERTY(QObject* transfers READ transfers CONSTANT)
  Q_PROPERTY(QObject* safeguards READ safeguards CONSTANT)
  // The transfers have answered the scene's rows.
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
  // Collections started and archives shown so far.
  Q_PROPERTY(int collections READ collections NOTIFY counted)
  Q_PROPERTY(int shown READ shown NOTIFY counted)

 public:
  explicit SupportScene(QObject* parent = nullptr);
  ~SupportScene() override;

  QString scene() const { return scene_; }
  void setScene(const QString& scene);
  QObject* diagnostics() const { return diagnostics_.get(); }
  QObject* agent() const { return agent_.get(); }
  QObject* transfers() const { return transfers_.get(); }
  QObject* safeguards() const { return safeguards_.get(); }
  bool ready() const { return transfers_->answered(); }
  int collections() const;
  int shown() const { return shown_; }

  // Lets the running collection end with its archive.
  Q_INVOKABLE void releaseCollection();
  // Ends the agent's settle (a registration pass follows).
  Q_INVOKABLE void endSettle();

 signals:
  void sceneChanged();
  void readyChanged();
  void counted();

 private:
  struct Gate;
  std::shared_ptr<Gate> gate_;
  app::testing::HeldRequester daemon_;
  std::unique_ptr<spine::Safeguards> safeguards_;
  std::unique_ptr<spine::DaemonAgent> agent_;
  std::unique_ptr<models::Transfers> transfers_;
  std::unique_ptr<DiagnosticsModel> diagnostics_;
  std::function<void()> settle_;
  QString scene_;
  int shown_ = 0;
};

}  // namespace pelk::app::views::testing
