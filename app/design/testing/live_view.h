#pragma once
// A window showing a few lines of QML that import Pelk.Design, for tests and benches that watch
// live frames (on Xvfb, see render/xvfb.h). Null, with the reason, when the QML does not build.
//
// Thread-safety: GUI thread only.

#include <QQuickView>
#include <QString>
#include <memory>

namespace pelk::design::testing {

std::unique_ptr<QQuickView> showQml(const char* qml, int width, int height, QString* why);

}  // namespace pelk::design::testing
