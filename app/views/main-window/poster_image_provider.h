#pragma once
// PosterImageProvider: the engine's "poster" images. A URL image://poster/<service>/<poster key>
// (PreviewService::posterUrl) is answered with the picture that service's previews give the item
// handed out under that key. A service that is gone, a key it never handed out, or previews that
// have no picture answer with an empty picture (no texture, no error): a poster reads it as "no
// picture", and the engine has no failure to warn about for what is an ordinary answer.
//
// Thread-safety: the engine asks from its image-reading threads; each request hops to the GUI
// thread, where the services live, and the answer is given from there; the response says it is
// finished on the engine's thread (OneAnswerImageResponse). A response may be cancelled or dropped
// at any time: it is answered at most once, and never after it is gone.
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QQmlEngine;

namespace pelk::app::views {

class PosterImageProvider : public QQuickAsyncImageProvider {
 public:
  // Adds one to the engine unless it has a "poster" provider already.
  static void install(QQmlEngine* engine);

  // The service token and the poster key a request id carries; none when it is not one of ours.
  struct Request {
    uint64_t service = 0;
    std::string key;
  };
  static std::optional<Request> parse(const QString& id);

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

}  // namespace pelk::app::views
