#pragma once
// ItemVerbSet: the window's per-item verbs (MWItemVerbs) as QML item views call them. A verb the
// window left empty does nothing; `canReveal` says whether reveal is one of them. `menu` is an
// item's context menu over these verbs, "Make online only…" asked first through the confirmation
// host the view found (ViewEnvironment.confirmHost), and run at once without one.
//
// Thread-safety: GUI thread only, like the closures it holds.
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "app/views/main-window/model/context_menus.h"
#include "app/views/values/mw_actions.h"
#include "app/views/main-window/mw_values_qml.h"

namespace pelk::app::views {

class ItemVerbSet : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the window hands its verbs down")
  Q_PROPERTY(bool shareSoon READ shareSoon CONSTANT)
  Q_PROPERTY(bool canReveal READ canReveal CONSTANT)

 public:
  explicit ItemVerbSet(MWItemVerbs verbs, QObject* parent = nullptr);
  const MWItemVerbs& verbs() const { return verbs_; }

  bool shareSoon() const { return verbs_.shareSoon; }
  bool canReveal() const { return static_cast<bool>(verbs_.reveal); }

  Q_INVOKABLE void open(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void details(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void reveal(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void keepOffline(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void onlineOnly(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void share(const pelk::app::views::MWItemValue& item) const;
  Q_INVOKABLE void versions(const pelk::app::views::MWItemValue& item) const;
  // The item's file; empty when the verbs name none.
  Q_INVOKABLE QUrl fileURL(const pelk::app::views::MWItemValue& item) const;
  // What the item can be dragged out as: its file, or empty when the verbs name none or another
  // device is still uploading it.
  Q_INVOKABLE QUrl dragURL(const pelk::app::views::MWItemValue& item) const;
  // What `verbs` let the item be dragged out as: its file, or empty when they name none or another
  // device is still uploading it. The one rule of every view that drags items out.
  static QUrl dragURLFor(const MWItemVerbs& verbs, const MWItem& item);
  // The item's context menu (menuEntry values), each entry acting on the item as it is now. An
  // entry that asks first asks `confirmHost` (a ConfirmHost) and goes on only on its verb; null:
  // it goes on at once.
  Q_INVOKABLE QVariantList menu(const pelk::app::views::MWItemValue& item, QObject* confirmHost = nullptr) const;
  // Local files dropped into the folder (undefined: the shown folder); other URLs are left out.
  Q_INVOKABLE void copyIn(const QList<QUrl>& urls, const QVariant& folder) const;

 private:
  MWItemVerbs verbs_;
};

}  // namespace pelk::app::views
