// FinderAskPanel: the program's one presenter of the file manager's online-only questions. Each
// question gets a window of its own (FinderAskWindow), on top, centred and activated, held under
// its token until one of its keys answers or its window is closed (the desktop's close button,
// Alt+F4), which answers no; a yes hands the token, as it arrived, to `answer`.
// A token already on screen opens nothing more, and since any local program can open these links,
// at most eight questions stand at once: a ninth is dropped with a log line.
//
// Ownership and threads: the program makes one and keeps it for its life, in an engine that
// outlives it; GUI thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <string>

#include "app/views/palette/model/finder_ask.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views {

class FinderAskPanel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the program makes the one panel of the file manager's questions")

 public:
  static constexpr size_t kMostOpen = 8;
  using Answer = std::function<void(const std::string& token)>;

  FinderAskPanel(QQmlEngine* engine, Answer answer, QObject* parent = nullptr);
  ~FinderAskPanel() override;

  // Shows the question unless its token is on screen already or kMostOpen stand.
  void ask(const FinderAsk::Ask& ask);
  // The window of an open question; null when none stands under the token.
  QQuickWindow* window(const std::string& token) const;
  size_t openCount() const { return open_.size(); }

  // The window's keys. A token with no open question does nothing, so a second press never
  // answers twice.
  Q_INVOKABLE void yes(const QString& token);
  Q_INVOKABLE void no(const QString& token);

 private:
  // The question's window taken off the screen and forgotten; false when none was open.
  bool close(const std::string& token);

  QQmlEngine* engine_;
  Answer answer_;
  std::map<std::string, QPointer<QQuickWindow>> open_;
  desktop::AppLogger log_;
};

// The answer the file manager's extension listens for: the signal OnlineOnlyConfirmed with the
// token, from /com/omberlux/pelkos/finder on interface com.omberlux.pelkos.finder, on `bus`.
FinderAskPanel::Answer onlineOnlyConfirmedOn(QDBusConnection bus);

}  // namespace pelk::app::views
