#pragma once
// BarValues: the rules of the main window's top bar and of the workspace list, for QML. A page is
// given as the views hold it: { drive (null without one), items (mwItem values), picked ("mosaic",
// "list", "columns" or "" for automatic) }; a workspace as { name, role }, or null when no
// workspace is known.
//
// Thread-safety: GUI thread (QML); a crumb menu's entry calls back into the engine that made it.

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class BarValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit BarValues(QObject* parent = nullptr) : QObject(parent) {}

  // "mosaic", "list", "columns", or "" when the switch lights none.
  Q_INVOKABLE QString litView(const QVariant& page) const;
  // The four segments in order, each { kind, name, symbol, lit, enabled, help }.
  Q_INVOKABLE QVariantList viewSegments(const QVariant& page, bool cinema) const;
  Q_INVOKABLE bool showsDensitySwitch(const QVariant& page, bool cinema) const;
  Q_INVOKABLE QString pillAccessibleName(const QVariant& workspace) const;
  // The crumb's one-entry menu; choosing it calls `go`.
  Q_INVOKABLE QVariantList crumbMenu(const QString& title, const QJSValue& go) const;
  // Whether the role's text, in any case, is an owner's or an admin's.
  Q_INVOKABLE bool runsTheTeam(const QString& role) const;
};

}  // namespace pelk::app::views
