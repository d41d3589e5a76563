/*
 * Makes each picture's alert with the move offer's own functions, filled with sample arguments,
 * and wraps it in a RelocationAlert parented to the scene, which keeps it alive as long as the
 * list that QML reads.
 */
#include "relocation_scene.h"

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/move_offer.h"

namespace pelk::spine::testing {

RelocationScene::RelocationScene(QObject* parent) : QObject(parent) {
  using namespace AppMove;
  const Alert all[] = {
      openOffer(),
      olderCopyOffer("1.2"),
      unverifiedOffer(),
      moveOffer(),
      notGenuineAlert(doesNotCheckOut("bin/pelkDrive")),
      couldNotMoveAlert("copy /home/ann/Downloads/pelkDrive to /home/ann/.local/opt/.pelkDrive.6F1C2C6A: No space left "
                        "on device"),
  };
  for (const Alert& alert : all) alerts_ << QVariant::fromValue(new RelocationAlert(alert, this));
}

}  // namespace pelk::spine::testing
