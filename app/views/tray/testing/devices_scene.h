// A DevicesModel over the gateway stand-in on loopback and a Safeguards, for the devices panel's
// headless test and its pictures. The scene names the account: "" (signed out), "loading" (the
// device list hangs), "refused" (the device list answers 401), "mine" (this device, three more of
// the person's, one in three organisations one of which the person is not in, and team devices in
// the two organisations the person runs), "oneTeam" (one organisation run), "missing" (the list
// lacks this device), "outage" (the device list answers 503 while 7 saves are kept on this
// device), "twins" (this device and two more of the person's enrolled under one name, and two
// of a colleague's likewise). With `failWrites` the device calls answer 500. `sent()` lists the device
// calls the stand-in received as "POST <path> <body>". With `settle` set before the scene,
// setting the scene returns once the lists have loaded (a picture is drawn from its first frame).
//
// Thread-safety: GUI thread; the stand-in answers on its own threads.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/spine/tokens/safeguards.h"
#include "app/models/devices_model.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::app::views::testing {

class DevicesScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString scene READ scene WRITE setScene NOTIFY sceneChanged)
  Q_PROPERTY(pelk::app::views::DevicesModel* devices READ devices NOTIFY sceneChanged)
  Q_PROPERTY(pelk::spine::Safeguards* safeguards READ safeguards CONSTANT)
  Q_PROPERTY(bool failWrites READ failWrites WRITE setFailWrites NOTIFY failWritesChanged)
  Q_PROPERTY(bool settle MEMBER settle_)

 public:
  explicit DevicesScene(QObject* parent = nullptr);
  ~DevicesScene() override;

  QString scene() const { return scene_; }
  void setScene(const QString& scene);
  DevicesModel* devices() const { return model_; }
  spine::Safeguards* safeguards() const { return safeguards_; }
  bool failWrites() const;
  void setFailWrites(bool fail);
  Q_INVOKABLE QStringList sent() const;

 signals:
  void sceneChanged();
  void failWritesChanged();

 private:
  void retire();

  QString scene_;
  std::unique_ptr<pelk::testing::TempDir> folder_;
  std::unique_ptr<pelk::standin::Standin> standin_;
  bool failWrites_ = false;
  spine::Safeguards* safeguards_;
  DevicesModel* model_ = nullptr;
  bool settle_ = false;
};

}  // namespace pelk::app::views::testing
