#include "app/views/share/share_values_qml.h"

#include "app/views/share/model/share_link.h"

namespace pelk::app::views {

QString ShareValues::lifeWord(const QString& life) const {
  const std::optional<LinkLife> l = linkLifeFromRaw(life.toStdString());
  return l ? QString::fromUtf8(views::lifeWord(*l)) : QString();
}

}  // namespace pelk::app::views
