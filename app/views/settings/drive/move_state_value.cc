/*
 * Turns one move state into the maps QML draws and asks from. The wording and the choice of
 * buttons come from the card rules and the confirmation builders, while the code here converts
 * strings and fits the results into variants. A question first checks that the state is the one it
 * belongs to, since the disk and byte figures it needs exist only there.
 */
#include "app/views/settings/drive/move_state_value.h"

#include <QVariantList>

#include "app/services/settings/confirm_fields.h"
#include "app/views/settings/drive/model/move_card.h"
#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {
namespace {

namespace Move = models::Move;

QString q(const std::string& s) { return QString::fromStdString(s); }
// The length is passed on because a string view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string text(const QString& s) { return s.toStdString(); }

// The colour tokens of a move's bar, as the settings pages' palette names them.
QString tintName(MoveTint tint) {
  return tint == MoveTint::onThisMac ? QStringLiteral("residencyOnThisMac") : QStringLiteral("ink4");
}

}  // namespace

QString MoveStateValue::disk() const { return q(moveDisk(state_)); }

QVariantMap MoveStateValue::card(const QString& drive) const {
  const MoveCard c = moveCard(state_, text(drive));
  QVariantList buttons;
  for (const MoveButton& b : c.buttons)
    buttons.push_back(QVariantMap{{"action", q(rawValue(b.action))}, {"label", q(b.label)}, {"prominent", b.prominent}});
  // These stay invalid when the card has no meter or notice. They are turned into an explicit null
  // below, because an invalid variant would reach QML as undefined.
  QVariant meter, notice;
  if (c.meter)
    meter = QVariantMap{{"fraction", c.meter->fraction}, {"tint", tintName(c.meter->tint)}, {"live", c.meter->live}};
  if (c.notice) notice = QVariantMap{{"text", q(c.notice->text)}, {"tone", q(toneName(c.notice->tone))}};
  return QVariantMap{{"title", q(c.title)},
                     {"spinner", c.spinner},
                     {"line", q(c.line)},
                     {"figures", c.figures},
                     {"meter", meter.isValid() ? meter : QVariant::fromValue(nullptr)},
                     {"notice", notice.isValid() ? notice : QVariant::fromValue(nullptr)},
                     {"buttons", buttons}};
}

QVariantMap MoveStateValue::moveQuestion(const QString& drive, const QString& from) const {
  const auto* ready = std::get_if<Move::Ready>(&state_);
  if (!ready) return {};
  return confirmFields(SettingsConfirm::moveStore(text(drive), text(from), ready->disk, ready->bytes));
}

QVariantMap MoveStateValue::letGoQuestion(const QString& drive) const {
  const auto* moving = std::get_if<Move::Moving>(&state_);
  // Moving alone is not enough: `letGo` must hold a value, as it is dereferenced for the question.
  if (!moving || !moving->letGo) return {};
  return confirmFields(SettingsConfirm::letGoOfDisk(text(drive), *moving->letGo, moving->disk));
}

QVariantMap MoveStateValue::cancelQuestion(const QString& drive, const QString& from) const {
  const auto* moving = std::get_if<Move::Moving>(&state_);
  if (!moving) return {};
  return confirmFields(SettingsConfirm::cancelMove(text(drive), text(from), moving->disk));
}

}  // namespace pelk::app::views
