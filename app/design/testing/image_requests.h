// For the Qt Quick tests of views that show words from outside the program: every address the
// engine is asked to fetch (an image a text laid out as rich text would load, say) is written down
// before the request goes on, so a test can say that a view asked for none. Installed on a test's
// engine as its network access factory, and handed to QML as `imageRequests`.
// Thread-safety: the engine makes its network access managers on its loader threads; the list of
// addresses is guarded and may be read from any thread.
#pragma once

#include <QMutex>
#include <QObject>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QStringList>

class QQmlEngine;

namespace pelk::design::testing {

class ImageRequests : public QObject, public QQmlNetworkAccessManagerFactory {
  Q_OBJECT

 public:
  // Watches `engine` and names itself `imageRequests` in its root context.
  void watch(QQmlEngine* engine);

  QNetworkAccessManager* create(QObject* parent) override;

  // Whether the engine was asked for `url`.
  Q_INVOKABLE bool asked(const QString& url) const;
  Q_INVOKABLE QStringList all() const;

  void note(const QString& url);

 private:
  mutable QMutex mutex_;
  QStringList urls_;
};

}  // namespace pelk::design::testing
