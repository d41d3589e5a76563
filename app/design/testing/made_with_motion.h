#pragma once
// An item made from QML text with its motion settings (reduce motion, the still flag) and any
// initial properties given before its items complete, as a window's environment is inherited,
// so a test sees the same first frame a person would.
// Thread-safety: GUI thread only.

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace pelk::design::testing {

struct MotionSettings {
  bool reduceMotion = false;
  bool motionStill = false;
};

// None when the text does not make an item; the component's errors are written as a warning.
std::unique_ptr<QQuickItem> makeWithMotion(QQmlEngine& engine, const QByteArray& qml, const QUrl& name,
                                           MotionSettings motion, const QVariantMap& initial = {});

}  // namespace pelk::design::testing
