#pragma once
// The application-wide appearance and the system's, which decide a colour pair where no subtree
// sets an appearance of its own. The application-wide one is what the person's appearance setting
// applies ("system" clears it); the system's comes from the desktop's settings portal.
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace pelk::design {

class Appearance : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  enum Choice { System, Light, Dark };
  Q_ENUM(Choice)

  // The one instance of the process; QML's singleton is the same object.
  static Appearance* instance();
  static Appearance* create(QQmlEngine*, QJSEngine*);

  // Sets the application-wide appearance from the person's choice; System clears it.
  Q_INVOKABLE void apply(Choice choice);
  Choice applied() const { return applied_; }

  // The system's appearance as the desktop reports it; none when nothing has reported one.
  void setSystemDark(std::optional<bool> dark);
  std::optional<bool> systemDark() const { return systemDark_; }

  // Whether the desktop asks for higher contrast; what `increaseContrast` reads where no subtree
  // sets it.
  void setSystemContrast(bool high);
  bool systemContrast() const { return systemContrast_; }

  // Where no subtree decides: the application-wide appearance, else the system's, else light.
  bool dark() const;

 signals:
  void changed();

 private:
  Appearance() = default;
  Choice applied_ = System;
  std::optional<bool> systemDark_;
  bool systemContrast_ = false;
};

}  // namespace pelk::design
