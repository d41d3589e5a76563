// A drop's local files: only file: URLs of this machine, in the drop's order, handed on later on
// the receiver's thread; nothing at all for a drop without one.
#include <QCoreApplication>
#include <QMimeData>
#include <QTest>

#include "app/views/values/dropped_files.h"

using namespace pelk::app::views;

class DroppedFiles : public QObject {
  Q_OBJECT

 private slots:
  void onlyLocalFilesLaterOnTheReceiversThread() {
    QMimeData drop;
    drop.setData("text/uri-list",
                 "# a comment line\r\nfile:///home/ada/Clip%201.mov\r\nhttps://example.com/x.mov\r\n"
                 "file://otherhost/share/y.mov\r\nfile://localhost/tmp/caf%C3%A9.txt\r\n");
    QObject receiver;
    std::vector<std::string> got;
    int calls = 0;
    loadDroppedURLs(drop, &receiver, [&](std::vector<std::string> paths) {
      ++calls;
      got = std::move(paths);
      QCOMPARE(QThread::currentThread(), receiver.thread());
    });
    QCOMPARE(calls, 0);  // handed on by a queued call, never inside the drop
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    QCOMPARE(got, (std::vector<std::string>{"/home/ada/Clip 1.mov", "/tmp/caf\u00e9.txt"}));
  }

  void aDropWithoutLocalFilesCallsNothing() {
    QObject receiver;
    int calls = 0;
    for (const char* list : {"https://example.com/x.mov\r\n", "", "file://otherhost/y.mov\r\n"}) {
      QMimeData drop;
      drop.setData("text/uri-list", list);
      loadDroppedURLs(drop, &receiver, [&](std::vector<std::string>) { ++calls; });
    }
    QMimeData text;
    text.setText("/home/ada/clip.mov");
    loadDroppedURLs(text, &receiver, [&](std::vector<std::string>) { ++calls; });
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
  }
};

QTEST_GUILESS_MAIN(DroppedFiles)
#include "dropped_files_test.moc"
