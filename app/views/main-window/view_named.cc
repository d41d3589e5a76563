/*
 * Turns a view's type name into a resource address by probing for its .qml file module by module;
 * the first hit wins.
 */
#include "app/views/main-window/view_named.h"

#include <QFile>

namespace pelk::app::views {

QUrl viewNamed(const QString& name, std::initializer_list<const char*> modules) {
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  for (const char* module : modules) {
    const QString path = QStringLiteral(":/qt-project.org/imports/%1/%2.qml").arg(QLatin1String(module), name);
    // The path already starts with ":/", so putting "qrc" before it gives "qrc:/qt-project.org/…".
    if (QFile::exists(path)) return QUrl(QStringLiteral("qrc") + path);
  }
  return {};
}

}  // namespace pelk::app::views
