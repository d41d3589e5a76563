/*
 * Keeps one list of the active covers, each stamped with a growing number when raised, and answers
 * whether a host lies under one. setActive() and the destructor maintain the list; covers() reads
 * it twice, first for the layer the host stands in, then for a later cover over it.
 */
#include "tip_cover.h"

#include <QQuickWindow>
#include <algorithm>
#include <vector>

namespace pelk::design {
namespace {

std::vector<TipCover*>& liveCovers() {
  static std::vector<TipCover*> covers;
  return covers;
}

quint64 nextRaise() {
  static quint64 raises = 0;
  return ++raises;
}

}  // namespace

// The list holds raw pointers, so a cover must leave it before it dies.
TipCover::~TipCover() {
  auto& covers = liveCovers();
  covers.erase(std::remove(covers.begin(), covers.end(), this), covers.end());
}

void TipCover::setCover(QQuickItem* cover) {
  if (cover_ == cover) return;
  cover_ = cover;
  emit coverChanged();
}

void TipCover::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  auto& covers = liveCovers();
  covers.erase(std::remove(covers.begin(), covers.end(), this), covers.end());
  if (active_) {
    raisedAt_ = nextRaise();
    covers.push_back(this);
  }
  emit activeChanged();
}

bool TipCover::holds(const QQuickItem* host) const {
  return cover_ && (cover_ == host || cover_->isAncestorOf(host));
}

bool TipCover::over(const QQuickItem* host) const {
  // raised() goes first because it rules out a null cover_ before the calls through it.
  if (!raised() || cover_->window() != host->window() || holds(host)) return false;
  const QPointF centre = host->mapToItem(cover_, QPointF(host->width() / 2, host->height() / 2));
  return cover_->contains(centre);
}

bool TipCover::covers(const QQuickItem* host) {
  if (!host || !host->window()) return false;
  // With a sheet raised as 3 and a question as 4, a host in the sheet gets 3 and can be covered by
  // the question; a host in the question gets 4 and by neither.
  quint64 ownLayer = 0;  // the latest raised cover the host stands in, if any
  for (const TipCover* c : liveCovers()) {
    if (c->raised() && c->holds(host)) ownLayer = std::max(ownLayer, c->raisedAt_);
  }
  return std::any_of(liveCovers().begin(), liveCovers().end(),
                     [&](const TipCover* c) { return c->raisedAt_ > ownLayer && c->over(host); });
}

}  // namespace pelk::design
