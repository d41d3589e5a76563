// An image response answered on another thread before the engine's thread listens still reaches it,
// once, and with the picture it was given.
#include "app/views/main-window/one_answer_image_response.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickTextureFactory>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

#include "app/views/main-window/testing/spin_until.h"

namespace pelk::app::views {

class OneAnswerImageResponseTest : public QObject {
  Q_OBJECT

 private slots:
  void anAnswerGivenBeforeTheReadingThreadListensReachesItOnce() {
    struct Case {
      const char* what;
      QImage first;
      bool thenCancelled;  // the engine cancels after the answer: nothing more is said
      QSize size;          // of the texture; empty for "no picture"
    };
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const Case cases[] = {
        {"a picture", picture, false, QSize(40, 30)},
        {"no picture", QImage(), false, QSize()},
        {"a picture, then cancelled", picture, true, QSize(40, 30)},
    };
    for (const Case& c : cases) {
      // The engine's image-reading thread: it is handed the response and connects to it in one go,
      // and here the answer comes from this (the GUI) thread in between.
      QThread reader;
      QObject onReader;
      onReader.moveToThread(&reader);
      reader.start();
      const auto stopped = qScopeGuard([&reader] {
        reader.quit();
        reader.wait();
      });
      OneAnswerImageResponse* response = nullptr;
      QSemaphore handedBack;
      QSemaphore answered;
      std::atomic<int> heard = 0;
      std::atomic<bool> heardOnReader = false;
      QMetaObject::invokeMethod(
          &onReader,
          [&] {
            response = new OneAnswerImageResponse;
            handedBack.release();
            answered.acquire();
            if (c.thenCancelled) response->cancel();
            QObject::connect(response, &QQuickImageResponse::finished, response, [&] {
              // Where it was heard is set before it counts as heard: the test reads it once it is.
              heardOnReader = QThread::currentThread() == &reader;
              ++heard;
              response->deleteLater();
            });
          },
          Qt::QueuedConnection);
      handedBack.acquire();
      response->answer(c.first);
      response->answer(QImage(8, 8, QImage::Format_ARGB32));  // a later answer changes nothing
      std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
      answered.release();

      QVERIFY2(testing::spinUntil([&] { return heard.load() > 0; }), c.what);
      QVERIFY2(heardOnReader, c.what);
      QCOMPARE(texture ? texture->textureSize() : QSize(), c.size);
      // Whatever the reader was yet to hear is heard before this round trip ends.
      QMetaObject::invokeMethod(&onReader, [] {}, Qt::BlockingQueuedConnection);
      QVERIFY2(heard.load() == 1, c.what);
    }
  }
};

}  // namespace pelk::app::views

QTEST_MAIN(pelk::app::views::OneAnswerImageResponseTest)
#include "one_answer_image_response_test.moc"
