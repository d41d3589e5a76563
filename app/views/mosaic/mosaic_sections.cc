/*
 * Sorts a page's items into folders, pictures and files through mixedSections(), which answers in
 * indexes that are mapped back to the QML values, and passes the sizing questions on to the model
 * functions.
 */
#include "app/views/mosaic/mosaic_sections.h"

#include <vector>

#include "app/views/main-window/mw_values_qml.h"
#include "app/views/mosaic/model/mixed_sections.h"

namespace pelk::app::views {

MosaicSections::MosaicSections(QObject* parent) : QObject(parent) {}

void MosaicSections::setItems(const QVariantList& items) {
  // Anything that is not an item is left out, so the indexes below stay those of `values`.
  QVariantList values;
  // Grows in step with `values`, so one index fits both.
  std::vector<MWItem> listed;
  for (const QVariant& v : items) {
    if (v.metaType() != QMetaType::fromType<MWItemValue>()) continue;
    values.push_back(v);
    listed.push_back(v.value<MWItemValue>().value());
  }
  const MixedSections sections = mixedSections(listed);
  const auto pick = [&](const std::vector<size_t>& indexes) {
    QVariantList out;
    for (size_t i : indexes) out.push_back(values[qsizetype(i)]);
    return out;
  };
  items_ = items;
  folders_ = pick(sections.folders);
  pictures_ = pick(sections.pictures);
  files_ = pick(sections.files);
  picturesTitle_ = QString::fromStdString(sections.picturesTitle);
  filesTitle_ = QString::fromStdString(sections.filesTitle);
  // Sent once every section and title is in place, since all the properties share this signal.
  // Setting an equal list sorts and signals again.
  emit itemsChanged();
}

double MosaicSections::target(const QVariant& restWidth, double width) const {
  bool ok = false;
  const double rest = restWidth.toDouble(&ok);
  // Without this check a missing width would reach mixedTarget as 0 rather than as none.
  const bool given = restWidth.isValid() && !restWidth.isNull() && ok;
  return mixedTarget(given ? std::optional<double>(rest) : std::nullopt, width);
}

int MosaicSections::columns(double width, double minimum, double spacing) const {
  return adaptiveColumns(width, minimum, spacing);
}

}  // namespace pelk::app::views
