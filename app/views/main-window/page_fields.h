#pragma once
// A folder page as QML views hand it and read it: { drive (RailValues' drive fields, `colour`
// among them; null, undefined or {} for none), trail: [{ id, name, shownName }], phase: "loaded", "loading",
// "failed" or "noDrive", sentence (of a failed or no-drive phase), items: [mwItem, or the fields
// MainWindowValues.item takes] or one mwItems, picked ("mosaic", "list", "columns" or "" for automatic), note }.
// A field left out takes a page's default (a phase left out is loading). Read back, the fields
// also carry the page's `title` and `line`, and the items as one mwItems.
//
// Thread-safety: pure functions; the values they make belong to the calling thread.
#include <QVariant>
#include <QVariantMap>

#include "app/models/items/mw_page.h"

namespace pelk::app::views {

MWPage pageFromFields(const QVariantMap& fields);
QVariantMap pageFields(const MWPage& page);
// A drive as the rail and the page take it (RailValues.driveFrom reads it back).
QVariantMap driveFields(const MWDrive& drive);

}  // namespace pelk::app::views
