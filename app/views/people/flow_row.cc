/*
 * Changes to spacing, width or children place nothing themselves: each calls polish(), so several
 * in one turn cost a single layout before the next frame. updatePolish() then gathers the visible
 * children, has flow_arrange do the arithmetic, and turns the result into the item's implicit size
 * and the children's positions and sizes.
 */
#include "app/views/people/flow_row.h"

#include <limits>

#include "app/services/settings/people/flow_arrange.h"

namespace pelk::app::views {

FlowRow::FlowRow(QQuickItem* parent) : QQuickItem(parent) {}

void FlowRow::setSpacing(qreal spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  emit spacingChanged();
  polish();
}

void FlowRow::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange) {
    QQuickItem* child = data.item;
    for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
                        &QQuickItem::visibleChanged}) {
      connect(child, signal, this, &QQuickItem::polish);
    }
    polish();
  } else if (change == ItemChildRemovedChange) {
    // A child moved to another parent must stop polishing this row.
    disconnect(data.item, nullptr, this, nullptr);
    polish();
  }
  QQuickItem::itemChange(change, data);
}

void FlowRow::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  // Height is left out: updatePolish() sets the implicit height itself, and the arrangement never
  // depends on it.
  if (now.width() != before.width()) polish();
}

void FlowRow::updatePolish() {
  std::vector<QQuickItem*> shown;
  std::vector<flow::Size> sizes;
  for (QQuickItem* child : childItems()) {
    // A repeater stands among the children it makes, with no room of its own.
    if (!child->isVisible() || child->inherits("QQuickRepeater")) continue;
    shown.push_back(child);
    sizes.push_back({child->implicitWidth(), child->implicitHeight()});
  }
  // With no width of its own the flow is proposed none: one row, as wide as it needs.
  const std::optional<double> proposed = widthValid() ? std::optional<double>(width()) : std::nullopt;
  // The implicit width ignores the item's own width, so narrowing the row doesn't shrink what it
  // asks for. Three children 40 wide with spacing 10 ask for 140 even at width 100, where they
  // take two rows.
  const flow::Size fits = flow::sizeThatFits(sizes, std::nullopt, spacing_);
  const flow::Arrangement placed =
      flow::arrange(sizes, proposed.value_or(std::numeric_limits<double>::infinity()), spacing_);
  setImplicitSize(fits.width, placed.height);
  for (size_t i = 0; i < shown.size(); ++i) {
    shown[i]->setPosition({placed.positions[i].x, placed.positions[i].y});
    shown[i]->setSize({sizes[i].width, sizes[i].height});
  }
}

}  // namespace pelk::app::views
