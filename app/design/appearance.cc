/*
 * Holds one object for the whole process, with the person's choice and the desktop's reports.
 * Setters signal only real changes, and dark() resolves them.
 */
#include "appearance.h"

#include <QQmlEngine>

namespace pelk::design {

Appearance* Appearance::instance() {
  static Appearance* one = new Appearance;  // lives as long as the process
  return one;
}

Appearance* Appearance::create(QQmlEngine*, QJSEngine*) {
  // An engine would otherwise own what a singleton factory returns and delete it with itself.
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void Appearance::apply(Choice choice) {
  if (choice == applied_) return;
  applied_ = choice;
  emit changed();
}

void Appearance::setSystemDark(std::optional<bool> dark) {
  if (dark == systemDark_) return;
  systemDark_ = dark;
  emit changed();
}

void Appearance::setSystemContrast(bool high) {
  if (high == systemContrast_) return;
  systemContrast_ = high;
  emit changed();
}

bool Appearance::dark() const {
  if (applied_ != System) return applied_ == Dark;
  return systemDark_.value_or(false);
}

}  // namespace pelk::design
