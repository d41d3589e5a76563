/*
 * Turns the QVariant and JS values that QML passes into the plain types the bar's rules take,
 * calls those rules, and turns the results back into strings, maps and lists. Each method is one
 * such round trip and stores nothing, so call order does not matter. The rules themselves live in
 * free functions of the `views` namespace.
 */
#include "app/views/main-window/bar_values_qml.h"

#include <QVariantMap>

#include "app/views/main-window/model/view_bar.h"
#include "app/views/main-window/model/window_bar.h"
#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/page_fields.h"
#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {

namespace {

// QML hands JS objects over as maps, and null or undefined as invalid or null variants.
bool given(const QVariant& v) { return v.isValid() && !v.isNull(); }

// A value that does not convert to a map gives an empty one, so `pageFromFields` then sees no
// fields at all.
MWPage pageFrom(const QVariant& value) { return pageFromFields(value.toMap()); }

const char* kindName(ViewSegmentKind kind) {
  switch (kind) {
    case ViewSegmentKind::mosaic: return "mosaic";
    case ViewSegmentKind::list: return "list";
    case ViewSegmentKind::columns: return "columns";
    case ViewSegmentKind::cinema: return "cinema";
  }
  // Reached only by a value outside the enum, since each listed kind returns above.
  return "mosaic";
}

}  // namespace

QString BarValues::litView(const QVariant& page) const {
  // The `views::` prefix is needed: inside the class the bare name finds the member function,
  // which hides the free one. The same holds for the other methods named like their rule.
  const std::optional<MWView> lit = views::litView(pageFrom(page));
  return lit ? QString::fromLatin1(rawValue(*lit).data(), static_cast<qsizetype>(rawValue(*lit).size())) : QString();
}

QVariantList BarValues::viewSegments(const QVariant& page, bool cinema) const {
  QVariantList out;
  for (const ViewSegment& s : views::viewSegments(pageFrom(page), cinema)) {
    // These keys are what QML reads by name, so renaming one here breaks its readers without a
    // compile error.
    out.push_back(QVariantMap{{"kind", QString::fromLatin1(kindName(s.kind))},
                              {"name", QString::fromStdString(s.name)},
                              {"symbol", QString::fromStdString(s.symbol)},
                              {"lit", s.lit},
                              {"enabled", s.enabled},
                              {"help", QString::fromStdString(s.help)}});
  }
  return out;
}

bool BarValues::showsDensitySwitch(const QVariant& page, bool cinema) const {
  return views::showsDensitySwitch(pageFrom(page), cinema);
}

QString BarValues::pillAccessibleName(const QVariant& workspace) const {
  // Stays empty for null or undefined, which keeps "no workspace known" apart from a workspace
  // whose fields are missing; those become empty strings.
  std::optional<PillWorkspace> known;
  if (given(workspace)) {
    const QVariantMap fields = workspace.toMap();
    known = PillWorkspace{fields.value("name").toString().toStdString(), fields.value("role").toString().toStdString()};
  }
  return QString::fromStdString(views::pillAccessibleName(known));
}

QVariantList BarValues::crumbMenu(const QString& title, const QJSValue& go) const {
  // The lambda holds its own copy of `go`, because the entry is chosen after this method has
  // returned.
  return MainWindowValues::toList(crumbMenuEntries(title.toStdString(), [go]() mutable {
    if (go.isCallable()) go.call();
  }));
}

bool BarValues::runsTheTeam(const QString& role) const { return views::runsTheTeam(teamRoleFromText(role.toStdString())); }

}  // namespace pelk::app::views
