// TeamTabs: the team place's sidebar for QML: the tabs a role may open ({value, title, symbol}, in
// tab order) and the tab drawn for the one asked for, which is People when the role may not open
// it. The ask itself is the window's and is never written here.
//
// Thread-safety: GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace pelk::app::views {

class TeamTabs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The viewer's role word ("owner", "admin", ...), read as the settings read it.
  Q_PROPERTY(QString role MEMBER role_ NOTIFY changed)
  // The tab asked for, by its raw name; an unknown name asks for People.
  Q_PROPERTY(QString asked MEMBER asked_ NOTIFY changed)
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(QString shown READ shown NOTIFY changed)

 public:
  explicit TeamTabs(QObject* parent = nullptr) : QObject(parent) {}
  QVariantList items() const;
  QString shown() const;

 signals:
  void changed();

 private:
  QString role_;
  QString asked_;
};

}  // namespace pelk::app::views
