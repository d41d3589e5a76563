#pragma once
// WindowActions: the window's actions (MWActions) as the folder page's QML views call them. A view
// hands a page as { drive: { id, name, mounted } or null, trail: [{ id, name }] } and an item as an
// mwItem (undefined: none, the folder shown). An action the window left empty does nothing.
//
// Thread-safety: GUI thread only, like the closures it holds.
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/views/values/mw_actions.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

// The page of a view's { drive, trail } (other fields are not read).
MWPage pageFrom(const QVariant& page);

class WindowActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window hands its actions down")
  Q_PROPERTY(bool shareSoon READ shareSoon CONSTANT)

 public:
  explicit WindowActions(MWActions act, QObject* parent = nullptr) : QObject(parent), act_(std::move(act)) {}
  const MWActions& actions() const { return act_; }

  bool shareSoon() const { return act_.shareSoon; }

  // Shows the item in the file manager, or with none the folder shown, mounting the drive first.
  Q_INVOKABLE void reveal(const QVariant& item) const;
  // The local files of a drop, copied into the folder shown once they have loaded: later, on this
  // object's thread, so the drop is answered first; a drop with no local file copies nothing.
  Q_INVOKABLE void copyDropped(const QList<QUrl>& urls);
  Q_INVOKABLE void chooseCopy() const;
  Q_INVOKABLE void chooseCopyFolder() const;
  // The page header's menu (menuEntry values): Open in Files, Share inside a folder (running
  // `share`, a function of the view), Drive settings; empty without a drive.
  Q_INVOKABLE QVariantList driveMenu(const QVariant& page, const QJSValue& share) const;

 private:
  MWActions act_;
};

}  // namespace pelk::app::views
