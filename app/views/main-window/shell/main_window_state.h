#pragma once
// MainWindowState: the main window's navigation as the root view keeps it and the shell reads and
// writes it: the route ("" while browsing, else a place: "links", "trash", "team", "settings",
// "account", "drive"), the overlay ("" for none, "workspaces", "transfers", "driveMenu"), whether
// the person wants the inspector, the selected item's id (undefined for none) and whether the
// player fills the window. An unknown route or overlay name reads as browsing or none.
//
// Thread-safety: GUI thread only.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/model/window_navigation.h"

namespace pelk::app::views {

class MainWindowState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString route READ route WRITE setRoute NOTIFY changed)
  Q_PROPERTY(QString overlay READ overlay WRITE setOverlay NOTIFY changed)
  Q_PROPERTY(bool inspector READ inspector WRITE setInspector NOTIFY changed)
  Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY changed)
  Q_PROPERTY(bool cinema READ cinema WRITE setCinema NOTIFY changed)

 public:
  explicit MainWindowState(QObject* parent = nullptr) : QObject(parent) {}

  const WindowNavigation& navigation() const { return nav_; }
  // One change signal for the whole write, none when nothing differs.
  void setNavigation(const WindowNavigation& nav);

  QString route() const;
  void setRoute(const QString& route);
  QString overlay() const;
  void setOverlay(const QString& overlay);
  bool inspector() const { return nav_.inspector; }
  void setInspector(bool on);
  QVariant selection() const;
  void setSelection(const QVariant& id);
  bool cinema() const { return nav_.cinema; }
  void setCinema(bool on);

  static QString placeName(const std::optional<MWPlace>& place);
  static std::optional<MWPlace> placeNamed(const QString& name);
  static QString overlayName(const std::optional<MWOverlay>& overlay);
  static std::optional<MWOverlay> overlayNamed(const QString& name);

 signals:
  void changed();

 private:
  WindowNavigation nav_;
};

}  // namespace pelk::app::views
