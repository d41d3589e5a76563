/*
 * Turns plain values into what the first-run cards draw: the step rail, the sign-in code in
 * groups, the film's resource URLs and the cards' sentences. The FirstRunValues methods mostly
 * convert between Qt and standard strings and leave the wording to the account rules. The only
 * state kept between calls is the pair of resource URLs, each looked up once per process.
 */
#include "app/views/firstrun/first_run_values.h"

#include <QFile>
#include <mutex>

#include "app/account/account_rules.h"
#include "app/account/founding.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/views/firstrun/model/fr_screen.h"
#include "platform/desktop/app_log.h"

namespace pelk::app::views::firstrun {

namespace {

// 2 is business and any other number is personal, 0 included, so a caller that means "no kind
// chosen" must catch 0 first, as setUpTitle does.
account::OrgKind kindOf(int kind) { return kind == 2 ? account::OrgKind::business : account::OrgKind::personal; }

// The size is passed along because a string_view need not end in a null.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Raw steps that stepFromRaw doesn't know are dropped, so the count covers only known ones.
FRRail railFor(const QStringList& steps, const QString& at) {
  std::vector<FRStep> listed;
  for (const QString& raw : steps) {
    if (auto step = stepFromRaw(raw.toStdString())) listed.push_back(*step);
  }
  const std::optional<FRStep> marked = stepFromRaw(at.toStdString());
  FRRail rail;
  rail.n = static_cast<int>(listed.size());
  // An index of n means no listed step is marked; the loop lowers it to the first match.
  rail.current = rail.n;
  for (int i = 0; i < rail.n; ++i) {
    if (marked && listed[static_cast<size_t>(i)] == *marked) {
      rail.current = i;
      break;
    }
  }
  // The shown number counts from 1 and stops at n: with three steps, index 1 gives 2, and the
  // unmarked index 3 gives 3. An empty list gives 0.
  rail.k = std::min(rail.current, rail.n - 1) + 1;
  rail.name = marked ? qs(railLabel(*marked)) : QString();
  rail.tooltip = rail.name + QStringLiteral(", step %1 of %2").arg(rail.k).arg(rail.n);
  rail.label = QStringLiteral("Step %1 of %2, ").arg(rail.k).arg(rail.n) + rail.name;
  return rail;
}

// The result has two groups whatever the length: "7K2Q9D" gives 7 K 2 and Q 9 D, a shorter code
// leaves the second short or empty, and characters past the sixth are left out.
QVariantList codeGroups(const QString& code) {
  // Characters, not UTF-16 units: a code of letters and digits has no pairs, but nothing says so.
  const QList<uint> chars = code.toUcs4();
  QVariantList groups;
  for (qsizetype start : {0, 3}) {
    QStringList group;
    for (qsizetype i = start; i < start + 3 && i < chars.size(); ++i) {
      const char32_t c = chars[i];
      group.append(QString::fromUcs4(&c, 1));
    }
    groups.append(group);
  }
  return groups;
}

QString codeLabel(const QString& code) {
  QStringList parts{QStringLiteral("Code")};
  for (uint c : code.toUcs4()) {
    const char32_t ch = c;
    parts.append(QString::fromUcs4(&ch, 1));
  }
  return parts.join(QLatin1Char(' '));
}

// Each resource needs its own `once` and `found`; with a shared pair the second path would get the
// first one's URL. A missing file is logged once and leaves `found` as it was.
QUrl resourceOnce(std::once_flag& once, QUrl& found, const QString& path, const char* missing) {
  std::call_once(once, [&] {
    // QFile takes resource paths with ":", while a QUrl needs the "qrc:" scheme.
    if (QFile::exists(QStringLiteral(":") + path)) {
      found = QUrl(QStringLiteral("qrc:") + path);
    } else {
      desktop::appLogger("first-run").error("%{public}s", missing);
    }
  });
  return found;
}

QUrl firstRunLoopUrl() {
  static std::once_flag once;
  static QUrl found;
  return resourceOnce(once, found, QStringLiteral("/first-run/first-run-loop.mp4"),
                      "first-run-loop.mp4 is missing from the bundle; the first run holds the still");
}

QUrl firstRunFilmStill() {
  static std::once_flag once;
  static QUrl found;
  return resourceOnce(once, found, QStringLiteral("/first-run/FirstRunFilm.png"),
                      "FirstRunFilm is missing from the asset catalog; the first run draws a plain pitch room");
}

QString FirstRunValues::railLabel(const QString& step) const {
  const auto s = stepFromRaw(step.toStdString());
  // Qualified because the member of the same name hides the free function here.
  return s ? qs(firstrun::railLabel(*s)) : QString();
}

QString FirstRunValues::setUpTitle(int kind, const QString& name) const {
  const std::optional<account::OrgKind> k = kind == 0 ? std::nullopt : std::optional(kindOf(kind));
  return QString::fromStdString(account::setUpTitle(k, name.toStdString()));
}

QString FirstRunValues::unfinishedSignInLine(const QString& name) const {
  return QString::fromStdString(account::unfinishedSignInLine(name.toStdString()));
}

QString FirstRunValues::notInvitedLine(const QString& email) const {
  return QString::fromStdString(account::AccountRules::notInvitedLine(email.toStdString()).value_or(""));
}

QString FirstRunValues::kindTitle(int kind) const { return qs(account::RegistrationCopy::kindTitle(kindOf(kind))); }
QString FirstRunValues::kindDetail(int kind) const { return qs(account::RegistrationCopy::kindDetail(kindOf(kind))); }
QString FirstRunValues::nameLabel(int kind) const { return qs(account::RegistrationCopy::nameLabel(kindOf(kind))); }
QString FirstRunValues::nameLead(int kind) const { return qs(account::RegistrationCopy::nameLead(kindOf(kind))); }

bool FirstRunValues::sameText(const QString& a, const QString& b) const {
  return firstrun::sameText(a.toStdString(), b.toStdString());
}

QString FirstRunValues::bytesText(double bytes) const {
  // As a double this literal rounds up to 2^63, so the comparison caps from there on, at
  // INT64_MAX. Negative numbers become 0 and fractions are cut: 1536.9 counts as 1536.
  const double most = 9223372036854775807.0;
  const uint64_t n = bytes <= 0 ? 0 : bytes >= most ? uint64_t(INT64_MAX) : uint64_t(bytes);
  return QString::fromStdString(byteCountText(n));
}

}  // namespace pelk::app::views::firstrun
