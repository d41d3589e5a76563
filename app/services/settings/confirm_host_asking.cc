#include "app/services/settings/confirm_host_asking.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <optional>

#include "app/services/settings/confirm_fields.h"

namespace pelk::app::views {
namespace {

std::optional<ConfirmAnswer> answerNamed(const QString& name) {
  if (name == QLatin1String("verb")) return ConfirmAnswer::verb;
  if (name == QLatin1String("alternate")) return ConfirmAnswer::alternate;
  if (name == QLatin1String("cancel")) return ConfirmAnswer::cancel;
  return std::nullopt;
}

// Carries the host's answer to the C++ handler, once. The script's garbage collector owns it, so
// it lives exactly as long as the host keeps the handler that reaches it.
class AnswerRelay : public QObject {
  Q_OBJECT

 public:
  AnswerRelay(std::function<void(ConfirmAnswer)> handler, QObject* closeOnVerb)
      : handler_(std::move(handler)), close_(closeOnVerb) {}
  Q_INVOKABLE void answered(const QString& name) {
    const std::optional<ConfirmAnswer> answer = answerNamed(name);
    if (!answer || !handler_) return;
    const auto handler = std::move(handler_);
    handler_ = nullptr;
    if (*answer == ConfirmAnswer::verb && close_) QMetaObject::invokeMethod(close_, "dismiss");
    handler(*answer);
  }

 private:
  std::function<void(ConfirmAnswer)> handler_;
  QPointer<QObject> close_;
};

}  // namespace

void ConfirmHostAsking::ask(const SettingsConfirm& confirm, std::function<void(ConfirmAnswer)> handler) {
  QObject* host = host_.data();
  QJSEngine* engine = host ? qjsEngine(host) : nullptr;
  if (!engine) return;
  auto* relay = new AnswerRelay(std::move(handler), closes_on_verb_ ? host : nullptr);
  QJSEngine::setObjectOwnership(relay, QJSEngine::JavaScriptOwnership);
  // The host calls its handler as a function of the answer's name.
  const QJSValue wrap = engine->evaluate(QStringLiteral("(function(relay) { return function(answer) { relay.answered(answer) } })"));
  const QJSValue answered = wrap.call({engine->newQObject(relay)});
  QMetaObject::invokeMethod(host, "ask", Q_ARG(QVariant, QVariant(confirmFields(confirm))),
                            Q_ARG(QVariant, QVariant::fromValue(answered)));
}

void ConfirmHostAsking::dismiss() {
  if (QObject* host = host_.data()) QMetaObject::invokeMethod(host, "dismiss");
}

}  // namespace pelk::app::views

#include "confirm_host_asking.moc"
