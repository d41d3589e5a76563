#pragma once
// ViewEnvironment: what the main window hands every item view below it, attached to any item and
// inherited by its subtree, beside the design system's Environment: an item that sets a value
// decides it for itself and everything below until a descendant sets its own; an item follows its
// visual parent and moves with it when re-parented.
//
//   itemVerbs       the window's per-item verbs; null: no context menu, drag or drop
//   confirmHost     the ConfirmHost (Pelk.Settings) that asks the person before an item verb that
//                   wants it, such as "Make online only…"; null: those verbs run at once. A window
//                   that hosts its confirmations in a ConfirmHosting sets it once on its content,
//                   `ViewEnvironment.confirmHost: hosting.host`, and every item view inside finds it
//   previews        where posters come from; unset: PreviewService::none(), no picture for anything
//   driveGhost      { dark, light }: the art of a drive that is not mounted, URLs; "" for none
//   mosaicHover     the id of a tile to draw as hovered, or undefined
//   browserOffline  the window's browser is offline
//
// A view drawn outside the window reads the defaults. Reading `previews` also gives the reader's
// engine the "poster" image provider, unless it has one (tests put a recording one in first).
//
// Thread-safety: GUI thread only, like the items it is attached to.
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/views/main-window/item_verb_set.h"
#include "app/views/main-window/preview_service.h"

namespace pelk::app::views {

class ViewEnvironment : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ViewEnvironment is attached to items")
  QML_ATTACHED(ViewEnvironment)

  Q_PROPERTY(pelk::app::views::ItemVerbSet* itemVerbs READ itemVerbs WRITE setItemVerbs RESET resetItemVerbs NOTIFY changed)
  Q_PROPERTY(QObject* confirmHost READ confirmHost WRITE setConfirmHost RESET resetConfirmHost NOTIFY changed)
  Q_PROPERTY(pelk::app::views::PreviewService* previews READ previews WRITE setPreviews RESET resetPreviews NOTIFY changed)
  Q_PROPERTY(QVariantMap driveGhost READ driveGhost WRITE setDriveGhost RESET resetDriveGhost NOTIFY changed)
  Q_PROPERTY(QVariant mosaicHover READ mosaicHover WRITE setMosaicHover RESET resetMosaicHover NOTIFY changed)
  Q_PROPERTY(bool browserOffline READ browserOffline WRITE setBrowserOffline RESET resetBrowserOffline NOTIFY changed)

 public:
  explicit ViewEnvironment(QObject* attachee);
  static ViewEnvironment* qmlAttachedProperties(QObject* object);
  // The environment of `object`, made when it has none yet.
  static ViewEnvironment* of(QObject* object);

  ItemVerbSet* itemVerbs() const;
  void setItemVerbs(ItemVerbSet* verbs);
  void resetItemVerbs();

  QObject* confirmHost() const;
  void setConfirmHost(QObject* host);
  void resetConfirmHost();

  PreviewService* previews() const;
  void setPreviews(PreviewService* previews);
  void resetPreviews();

  QVariantMap driveGhost() const;  // always both keys
  void setDriveGhost(const QVariantMap& ghost);
  void resetDriveGhost();

  QVariant mosaicHover() const;
  void setMosaicHover(const QVariant& id);
  void resetMosaicHover();

  bool browserOffline() const;
  void setBrowserOffline(bool offline);
  void resetBrowserOffline();

  // The environment this one inherits from; null at the top of a tree.
  ViewEnvironment* inheritsFrom() const { return parent_; }

 signals:
  void changed();

 private:
  void relink();
  template <typename T>
  void set(std::optional<T>& field, std::optional<T> value);

  QObject* attachee_;
  QPointer<ViewEnvironment> parent_;
  QMetaObject::Connection parentLink_;
  std::optional<QPointer<ItemVerbSet>> verbs_;
  std::optional<QPointer<QObject>> host_;
  std::optional<QPointer<PreviewService>> previews_;
  std::optional<QVariantMap> ghost_;
  std::optional<QVariant> hover_;
  std::optional<bool> offline_;
};

}  // namespace pelk::app::views
