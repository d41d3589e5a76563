// What the first-run views ask of C++: the rail's counts and texts (FRRail), the approval code's
// cells and spoken label, the account's texts the cards show, and the two resources of the room,
// the film and its still, looked up once per process (a missing one is logged once under
// "first-run").
//
// Thread-safety: the GUI thread (a QML singleton); the resource lookups run once under a once-flag
// whichever thread asks first.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <mutex>

namespace pelk::app::views::firstrun {

// The rail of steps as drawn: `current` is the position of the marked step (the number of steps
// when it is not among them), `k` of `n` the count it reads, `name` the marked step's label.
class FRRail {
  Q_GADGET
  QML_VALUE_TYPE(frRail)
  Q_PROPERTY(int current MEMBER current CONSTANT)
  Q_PROPERTY(int k MEMBER k CONSTANT)
  Q_PROPERTY(int n MEMBER n CONSTANT)
  Q_PROPERTY(QString name MEMBER name CONSTANT)
  Q_PROPERTY(QString tooltip MEMBER tooltip CONSTANT)
  Q_PROPERTY(QString label MEMBER label CONSTANT)

 public:
  int current = 0;
  int k = 0;
  int n = 0;
  QString name;
  QString tooltip;  // "Approval, step 2 of 3"
  QString label;    // "Step 2 of 3, Approval"
};

// The rail for raw step texts (unknown ones are left out) and the marked step's raw text.
FRRail railFor(const QStringList& steps, const QString& at);
// The code's characters in the two groups the code shows: from 0 and from 3, three at most each.
QVariantList codeGroups(const QString& code);
// "Code " and every character of the code, spaces between.
QString codeLabel(const QString& code);

// The room's film and still in the application's resources; empty when missing.
QUrl firstRunLoopUrl();
QUrl firstRunFilmStill();
// The lookup both make, once per `once`: the resource at `path` (":"-less, such as
// "/first-run/FirstRunFilm.png") as a qrc URL, or empty after logging `missing` under "first-run".
QUrl resourceOnce(std::once_flag& once, QUrl& found, const QString& path, const char* missing);

class FirstRunValues : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QUrl loopUrl READ loopUrl CONSTANT)
  Q_PROPERTY(QUrl filmStill READ filmStill CONSTANT)

 public:
  using QObject::QObject;
  QUrl loopUrl() const { return firstRunLoopUrl(); }
  QUrl filmStill() const { return firstRunFilmStill(); }

  Q_INVOKABLE pelk::app::views::firstrun::FRRail rail(const QStringList& steps, const QString& at) const {
    return railFor(steps, at);
  }
  Q_INVOKABLE QString railLabel(const QString& step) const;
  Q_INVOKABLE QVariantList codeGroups(const QString& code) const { return firstrun::codeGroups(code); }
  Q_INVOKABLE QString codeLabel(const QString& code) const { return firstrun::codeLabel(code); }

  // The account's texts, by the account model's kind numbers (AccountModel.DraftKind: 1 personal,
  // 2 business).
  Q_INVOKABLE QString setUpTitle(int kind, const QString& name) const;
  Q_INVOKABLE QString unfinishedSignInLine(const QString& name) const;
  // The not-invited sentence for a refused e-mail.
  Q_INVOKABLE QString notInvitedLine(const QString& email) const;
  Q_INVOKABLE QString kindTitle(int kind) const;
  Q_INVOKABLE QString kindDetail(int kind) const;
  Q_INVOKABLE QString nameLabel(int kind) const;
  Q_INVOKABLE QString nameLead(int kind) const;
  // Whether two texts are the same up to composed and decomposed forms.
  Q_INVOKABLE bool sameText(const QString& a, const QString& b) const;
  // A byte count in decimal units ("1.5 TB"), the count clamped to the largest signed 64-bit one.
  Q_INVOKABLE QString bytesText(double bytes) const;
};

}  // namespace pelk::app::views::firstrun
