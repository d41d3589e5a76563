// pelk-drop-source FILE X Y: a file manager's window as far as a drag needs one. A 120 × 80 window
// at (X, Y) on the display holds FILE; a press of the left button in it starts a drag of the file
// (its file URL, text/uri-list, as a file manager offers it) through the window system, so the
// drag reaches another program as one from the desktop does. When the drag ends it writes on its
// standard error the action the target took ("copy", "move", "link" or "none") and stays until it
// is ended: the target reads the dropped data from it after the drop, as the window system's
// drag and drop has it.
// Thread-safety: one thread.
#include <QDrag>
#include <QGuiApplication>
#include <QRect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

class Source : public QRasterWindow {
 public:
  explicit Source(QString file) : file_(std::move(file)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(QPoint(0, 0), size()), QColor(40, 90, 200));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file_)});
    // The drag stays with its data after it ends: the target asks for the data once it has the
    // drop, when this side's loop has already come back.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    const char* said = done == Qt::CopyAction   ? "copy"
                       : done == Qt::MoveAction ? "move"
                       : done == Qt::LinkAction ? "link"
                                                : "none";
    std::fprintf(stderr, "%s\n", said);
  }

 private:
  QString file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pelk-drop-source FILE X Y\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  Source source(QString::fromLocal8Bit(argv[1]));
  source.setFlags(Qt::Window | Qt::FramelessWindowHint);
  source.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 120, 80);
  source.show();
  return app.exec();
}
