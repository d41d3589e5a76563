// The share sheet's Copy email on a real X server's clipboard: exactly the address, as plain text
// only, in place of whatever was there.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

#include <cstdio>

#include "app/design/render/xvfb.h"
#include "app/views/share/share_sheet_controller.h"

namespace pelk::app::views {

class ClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  void copyEmailLeavesExactlyTheAddress() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object in setMimeData, so nothing here deletes it. It
    // carries HTML as well as text, so a copy that replaced only the text would be caught below.
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>earlier</b>"));
    before->setText(QStringLiteral("earlier"));
    clipboard->setMimeData(before);

    ShareSheetController sheet;
    sheet.copyEmail(QStringLiteral("zo@agency.example"));
    // Polls, since the X clipboard may settle only once events have run; the checks after it run
    // once.
    QTRY_COMPARE(clipboard->text(), QStringLiteral("zo@agency.example"));
    const QMimeData* now = clipboard->mimeData();
    QVERIFY(now);
    QVERIFY(!now->hasHtml());
    QVERIFY(!now->hasUrls());
    QCOMPARE(now->text(), QStringLiteral("zo@agency.example"));
  }
};

}  // namespace pelk::app::views

int main(int argc, char** argv) {
  std::string why;
  auto server = pelk::design::Xvfb::startForQt(200, 200, 1, &why);
  if (!server) {
    std::fprintf(stderr, "share_clipboard_test: %s\n", why.c_str());
    return 1;
  }
  // Connects to the display as it is constructed, so the server must already be running. Being
  // declared later, it is also destroyed before the server.
  QGuiApplication app(argc, argv);
  pelk::app::views::ClipboardTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "clipboard_test.moc"
