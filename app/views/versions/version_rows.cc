/*
 * Formats a list of file versions once into display texts and serves them to the view by role. set
 * fills versions_ and rows_ in one pass, so the same index names the same version in both; idAt
 * and the id role read the first, the text roles the second. Row lookups are bounds-checked and
 * give an empty value outside the list.
 */
#include "app/views/versions/version_rows.h"

#include "app/design/labels/relative_day.h"
#include "app/models/versions/version_sections.h"
#include "app/models/versions/version_texts.h"

namespace pelk::app::views {

void VersionRows::set(std::vector<FileVersion> versions, int64_t now_ms) {
  // An equal list causes no reset, so the texts already built stay as they are even when now_ms
  // differs.
  if (versions == versions_) return;
  const int before = count();
  beginResetModel();
  versions_ = std::move(versions);
  rows_.clear();
  rows_.reserve(versions_.size());
  // Must hold a heading for every version, as headings[i] is read unchecked.
  const std::vector<std::string> headings = versionHeadings(versions_, now_ms);
  for (size_t i = 0; i < versions_.size(); ++i) {
    const FileVersion& v = versions_[i];
    const auto written = static_cast<int64_t>(v.written);
    rows_.push_back({QString::fromStdString(headings[i]),
                     QString::fromStdString(design::timeOfDayText(written)),
                     QString::fromStdString(versionDetailText(v)), QString::fromStdString(keptUntilText(v, now_ms)),
                     QString::fromStdString(versionStampText(written))});
  }
  endResetModel();
  // A model reset does not notify the count property, so it has its own signal, sent once the new
  // rows can be read.
  if (count() != before) emit countChanged();
}

QString VersionRows::idAt(int row) const {
  if (row < 0 || row >= count()) return {};
  return QString::number(versions_[static_cast<size_t>(row)].id);
}

QVariant VersionRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case VersionIdRole: return QString::number(versions_[static_cast<size_t>(index.row())].id);
    case HeadingRole: return row.heading;
    case TimeRole: return row.time;
    case DetailRole: return row.detail;
    case KeptUntilRole: return row.keptUntil;
    case StampRole: return row.stamp;
    case SpokenRole: return row.stamp + QStringLiteral(", ") + row.detail;
    default: return {};
  }
}

QHash<int, QByteArray> VersionRows::roleNames() const {
  return {{VersionIdRole, "versionId"}, {HeadingRole, "heading"},     {TimeRole, "time"}, {DetailRole, "detail"},
          {KeptUntilRole, "keptUntil"}, {StampRole, "stamp"},         {SpokenRole, "spoken"}};
}

}  // namespace pelk::app::views
