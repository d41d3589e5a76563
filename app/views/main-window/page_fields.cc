/*
 * Turns a folder page into a map of named fields for QML and builds a page from such a map.
 * Reading is lenient: a missing key yields an empty variant, which leaves an optional unset or
 * becomes an empty value. The two directions must agree on key and phase names, since nothing but
 * the strings ties them together. Titles, lines and shown names are worked out on the way out and
 * ignored on the way in.
 */
#include "app/views/main-window/page_fields.h"

#include "app/views/main-window/mw_values_qml.h"
#include "app/views/main-window/rail_values_qml.h"
#include "app/views/values/shown_name.h"

namespace pelk::app::views {
namespace {

// Tells a field that was set from undefined (invalid) and null. An empty string counts as given,
// so a note of "" stays a note.
bool given(const QVariant& v) { return v.isValid() && !v.isNull(); }

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An unknown or empty name falls through to loading, and the sentence is kept only for failed and
// noDrive.
MWPhase phaseFrom(const QString& name, const QString& sentence) {
  MWPhase phase;
  if (name == QLatin1String("loaded")) phase.state = MWPhase::Loaded{};
  else if (name == QLatin1String("failed")) phase.state = MWPhase::Failed{sentence.toStdString()};
  else if (name == QLatin1String("noDrive")) phase.state = MWPhase::NoDrive{sentence.toStdString()};
  else phase.state = MWPhase::Loading{};
  return phase;
}

// Visitor over the phase's states; its names must match those phaseFrom compares with.
struct PhaseFields {
  QString name;
  QString sentence;
  void operator()(const MWPhase::Loaded&) { name = QStringLiteral("loaded"); }
  void operator()(const MWPhase::Loading&) { name = QStringLiteral("loading"); }
  void operator()(const MWPhase::Failed& f) {
    name = QStringLiteral("failed");
    sentence = QString::fromStdString(f.sentence);
  }
  void operator()(const MWPhase::NoDrive& n) {
    name = QStringLiteral("noDrive");
    sentence = QString::fromStdString(n.sentence);
  }
};

}  // namespace

MWPage pageFromFields(const QVariantMap& fields) {
  MWPage page;
  const QVariantMap drive = fields.value("drive").toMap();
  if (!drive.isEmpty()) page.drive = RailValues::driveFrom(drive);
  for (const QVariant& c : fields.value("trail").toList()) {
    const QVariantMap crumb = c.toMap();
    // Ids travel as doubles, QML's number type, so whole numbers up to 2^53 come through exactly.
    page.trail.push_back(MWCrumb{static_cast<uint64_t>(crumb.value("id").toDouble()), crumb.value("name").toString().toStdString()});
  }
  page.phase = phaseFrom(fields.value("phase").toString(), fields.value("sentence").toString());
  const MainWindowValues values;
  const QVariant listed = fields.value("items");
  if (listed.metaType() == QMetaType::fromType<MWItemsValue>()) {
    page.items = listed.value<MWItemsValue>().items();
  } else {
    for (const QVariant& v : listed.toList()) {
      // The exact type is checked because canConvert alone also accepts types that merely convert;
      // other entries are read as maps of fields.
      page.items.push_back(v.canConvert<MWItemValue>() && v.metaType() == QMetaType::fromType<MWItemValue>()
                               ? v.value<MWItemValue>().value()
                               : values.item(v.toMap()).value());
    }
  }
  page.picked = viewFromRaw(fields.value("picked").toString().toStdString());
  if (given(fields.value("note"))) page.note = fields.value("note").toString().toStdString();
  return page;
}

QVariantMap driveFields(const MWDrive& drive) {
  return QVariantMap{{"id", QString::fromStdString(drive.id)},
                     {"name", QString::fromStdString(drive.name)},
                     {"colour", QString::fromStdString(drive.colour)},
                     {"image", drive.image ? QString::fromStdString(*drive.image) : QString()},
                     {"line", QString::fromStdString(drive.line)},
                     {"mounted", drive.mounted},
                     {"working", drive.working}};
}

QVariantMap pageFields(const MWPage& page) {
  QVariantMap fields;
  if (page.drive) {
    fields["drive"] = driveFields(*page.drive);
  } else {
    fields["drive"] = QVariant::fromValue(nullptr);
  }
  QVariantList trail;
  for (const MWCrumb& crumb : page.trail) {
    trail.push_back(QVariantMap{{"id", static_cast<double>(crumb.id)},
                                {"name", QString::fromStdString(crumb.name)},
                                {"shownName", QString::fromStdString(shownName(crumb.name))}});
  }
  fields["trail"] = trail;
  fields["items"] = QVariant::fromValue(MWItemsValue(std::make_shared<const std::vector<MWItem>>(page.items)));
  fields["picked"] = page.picked ? text(rawValue(*page.picked)) : QString();
  PhaseFields phase;
  // Passed as an lvalue, so the strings the visitor sets stay in `phase`.
  std::visit(phase, page.phase.state);
  fields["phase"] = phase.name;
  fields["sentence"] = phase.sentence;
  // No note becomes an invalid variant, which `given` reads back as none.
  fields["note"] = page.note ? QVariant(QString::fromStdString(*page.note)) : QVariant();
  fields["title"] = QString::fromStdString(shownName(title(page)));
  fields["line"] = QString::fromStdString(line(page));
  return fields;
}

}  // namespace pelk::app::views
