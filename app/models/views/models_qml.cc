/*
 * Converts the plain C++ recovery sentence to a QString for QML.
 */
#include "app/models/views/models_qml.h"

namespace pelk::app::models {

QString RecoverySentences::closedDrives(int count) const {
  return QString::fromStdString(closedDrivesSentence(count));
}

}  // namespace pelk::app::models
