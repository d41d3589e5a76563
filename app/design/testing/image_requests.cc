/*
 * Records addresses at the point where the engine's network access managers create a request. The
 * engine calls the factory for the managers it needs, each manager made here refers back to the
 * one shared recorder, and tests query that recorder's list under its mutex.
 */
#include "app/design/testing/image_requests.h"

#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlContext>
#include <QQmlEngine>

namespace pelk::design::testing {

namespace {

class NotingAccess : public QNetworkAccessManager {
 public:
  NotingAccess(ImageRequests& requests, QObject* parent) : QNetworkAccessManager(parent), requests_(requests) {}

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    requests_.note(request.url().toString());
    return QNetworkAccessManager::createRequest(op, request, data);
  }

 private:
  ImageRequests& requests_;
};

}  // namespace

void ImageRequests::watch(QQmlEngine* engine) {
  // The engine does not take ownership of the factory, so this object must outlive the engine's
  // use of it.
  engine->setNetworkAccessManagerFactory(this);
  engine->rootContext()->setContextProperty(QStringLiteral("imageRequests"), this);
}

QNetworkAccessManager* ImageRequests::create(QObject* parent) { return new NotingAccess(*this, parent); }

void ImageRequests::note(const QString& url) {
  QMutexLocker lock(&mutex_);
  urls_ << url;
}

bool ImageRequests::asked(const QString& url) const {
  QMutexLocker lock(&mutex_);
  return urls_.contains(url);
}

QStringList ImageRequests::all() const {
  QMutexLocker lock(&mutex_);
  return urls_;
}

}  // namespace pelk::design::testing
