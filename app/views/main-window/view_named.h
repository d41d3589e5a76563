#pragma once
// viewNamed: a QML view of the window's view modules found by its type name, for slots that load a
// view which may not be part of the window yet. `modules` are the modules' import paths
// ("Pelk/MainWindow"), looked in in order; the address is empty while no module has the view, and
// for a name that is empty or holds a '/' (a name, not a path).
//
// Thread-safety: reads the application's compiled-in resources; callable from any thread.
#include <QString>
#include <QUrl>

#include <initializer_list>

namespace pelk::app::views {

QUrl viewNamed(const QString& name, std::initializer_list<const char*> modules);

}  // namespace pelk::app::views
