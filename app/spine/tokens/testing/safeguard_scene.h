// A Safeguards with one state of its panel open, for the test sheet's headless test and its
// pictures: "question" (a tier-1 eject with files open and a Wait alternate), "typed" (a tier-2
// question wanting a name, with a wrong name typed and its refusal shown), "refused" (the
// forged-token sentence), "long" (a question whose texts wrap), "clearCache" (a tier-1 question of
// the cache's kind), "noVerb" (an eject question with no verb), or "" (nothing open).
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/spine/tokens/safeguards.h"

namespace pelk::spine::testing {

class SafeguardScene : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(pelk::spine::Safeguards* safeguards READ safeguards CONSTANT)
  Q_PROPERTY(QString scene READ scene WRITE setScene NOTIFY sceneChanged)
  // What the sheet's buttons ran: "go", "alternate", "cancelled", or "".
  Q_PROPERTY(QString ran READ ran NOTIFY ranChanged)

 public:
  explicit SafeguardScene(QObject* parent = nullptr);
  Safeguards* safeguards();
  QString scene() const { return scene_; }
  void setScene(const QString& scene);
  QString ran() const { return ran_; }

 signals:
  void sceneChanged();
  void ranChanged();

 private:
  class Opening;
  void setRan(const QString& what);
  Opening* safeguards_;
  QString scene_;
  QString ran_;
};

}  // namespace pelk::spine::testing
