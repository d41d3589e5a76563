/*
 * Resolves each inherited value at read time by walking from an item's environment up through its
 * ancestors' environments to the first one that has set it. Linking builds that chain, creating an
 * environment for every ancestor on the way, and connects each environment's change signal to its
 * parent's. A set, a reset or a new parent therefore notifies the whole subtree, whose getters
 * then walk again; no resolved value is cached.
 */
#include "app/views/main-window/view_environment.h"

#include <QQmlEngine>
#include <QQuickItem>

#include "app/views/main-window/poster_image_provider.h"

namespace pelk::app::views {

ViewEnvironment::ViewEnvironment(QObject* attachee) : QObject(attachee), attachee_(attachee) {
  // Only an item reports a new parent here, so an attachee of another type keeps the link made at
  // construction.
  if (auto* item = qobject_cast<QQuickItem*>(attachee)) {
    connect(item, &QQuickItem::parentChanged, this, &ViewEnvironment::relink);
  }
  relink();
}

ViewEnvironment* ViewEnvironment::qmlAttachedProperties(QObject* object) { return new ViewEnvironment(object); }

ViewEnvironment* ViewEnvironment::of(QObject* object) {
  return qobject_cast<ViewEnvironment*>(qmlAttachedPropertiesObject<ViewEnvironment>(object, true));
}

void ViewEnvironment::relink() {
  QObject* up = nullptr;
  if (auto* item = qobject_cast<QQuickItem*>(attachee_)) {
    up = item->parentItem();
  } else {
    up = attachee_->parent();
  }
  // This recurses to the root through the constructor, so an ancestor that sets nothing still has
  // an environment and the chain has no gaps.
  ViewEnvironment* next = up ? of(up) : nullptr;
  // Without this, a re-parented item would go on announcing changes from the tree it left.
  if (parentLink_) disconnect(parentLink_);
  parent_ = next;
  // Changes reach a subtree through its top.
  if (next) parentLink_ = connect(next, &ViewEnvironment::changed, this, &ViewEnvironment::changed);
  emit changed();
}

// An empty optional means "inherit", while one holding null or false is a value of its own and
// ends the search. The signal goes out even when the value is unchanged.
template <typename T>
void ViewEnvironment::set(std::optional<T>& field, std::optional<T> value) {
  field = std::move(value);
  emit changed();
}

// The nearest environment up the tree that sets the field, else null.
#define PELK_NEAREST(field)                                              \
  [this] {                                                               \
    for (const ViewEnvironment* e = this; e; e = e->parent_) {           \
      if (e->field) return e;                                            \
    }                                                                    \
    return static_cast<const ViewEnvironment*>(nullptr);                 \
  }()

ItemVerbSet* ViewEnvironment::itemVerbs() const {
  const ViewEnvironment* e = PELK_NEAREST(verbs_);
  return e ? e->verbs_->data() : nullptr;
}
void ViewEnvironment::setItemVerbs(ItemVerbSet* verbs) { set(verbs_, std::optional(QPointer(verbs))); }
void ViewEnvironment::resetItemVerbs() { set(verbs_, {}); }

QObject* ViewEnvironment::confirmHost() const {
  const ViewEnvironment* e = PELK_NEAREST(host_);
  return e ? e->host_->data() : nullptr;
}
void ViewEnvironment::setConfirmHost(QObject* host) { set(host_, std::optional(QPointer(host))); }
void ViewEnvironment::resetConfirmHost() { set(host_, {}); }

// A null service set here yields none() and hides an ancestor's service; only a reset lets that
// one through again.
PreviewService* ViewEnvironment::previews() const {
  if (QQmlEngine* engine = qmlEngine(attachee_)) PosterImageProvider::install(engine);
  const ViewEnvironment* e = PELK_NEAREST(previews_);
  PreviewService* service = e ? e->previews_->data() : nullptr;
  return service ? service : PreviewService::none();
}
void ViewEnvironment::setPreviews(PreviewService* previews) { set(previews_, std::optional(QPointer(previews))); }
void ViewEnvironment::resetPreviews() { set(previews_, {}); }

QVariantMap ViewEnvironment::driveGhost() const {
  const ViewEnvironment* e = PELK_NEAREST(ghost_);
  QVariantMap ghost = e ? *e->ghost_ : QVariantMap();
  // A missing side becomes "" and is not looked up further: {dark: a} below {dark: b, light: c}
  // reads as dark a, light "".
  for (const char* side : {"dark", "light"}) {
    if (!ghost.contains(side)) ghost.insert(side, QString());
  }
  return ghost;
}
void ViewEnvironment::setDriveGhost(const QVariantMap& ghost) { set(ghost_, std::optional(ghost)); }
void ViewEnvironment::resetDriveGhost() { set(ghost_, {}); }

QVariant ViewEnvironment::mosaicHover() const {
  const ViewEnvironment* e = PELK_NEAREST(hover_);
  return e ? *e->hover_ : QVariant();
}
void ViewEnvironment::setMosaicHover(const QVariant& id) { set(hover_, std::optional(id)); }
void ViewEnvironment::resetMosaicHover() { set(hover_, {}); }

// False set below an ancestor's true reads false, since the search tests whether a value is
// present.
bool ViewEnvironment::browserOffline() const {
  const ViewEnvironment* e = PELK_NEAREST(offline_);
  return e && *e->offline_;
}
void ViewEnvironment::setBrowserOffline(bool offline) { set(offline_, std::optional(offline)); }
void ViewEnvironment::resetBrowserOffline() { set(offline_, {}); }

#undef PELK_NEAREST

}  // namespace pelk::app::views
