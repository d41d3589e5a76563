// The listed page with the live state laid over it: what this device is uploading and
// downloading, what other devices are uploading and who has a file open elsewhere, all of which
// move between two listings of the shown folder. The root view decorates the browser's page each
// time it builds the window, so every presentation (list, mosaic, columns, inspector) shows
// progress, the device an upload comes from and who holds a file without waiting for a relisting;
// the page's drive is also replaced by its current row, so a mount or a rename shows at once.
//
// Item ids are per drive. This device's transfer rows name their drive by its label only, so when
// another drive row carries the same label those rows cannot be told apart and decorate nothing;
// uploads elsewhere and presence rows then count only when they name the drive by its id.
//
// Thread-safety: a pure function.
#pragma once

#include <vector>

#include "app/models/transfer.h"
#include "app/spine/daemon/presence_records.h"
#include "app/models/mw_drive.h"
#include "app/models/items/mw_page.h"

namespace pelk::app::views {

// The listed page with its drive replaced by the first drive row of the same id, and the items of
// the page and of each of its columns decorated: a file uploading from another device gets the
// badge remoteUpload, that upload's progress and the device's name; otherwise an item this device
// is moving gets its transfer's progress and the badge uploading or downloading (an item listed as
// failed stays failed while it downloads); when anyone has a file of the drive open elsewhere,
// every file's openBy is the row shown for it (none without one). The first row of a file wins.
// A page without a drive, or with nothing live for its drive, comes back as listed but for the drive.
MWPage decoratedPage(const MWPage& listed, const std::vector<MWDrive>& driveRows,
                     const std::vector<models::Transfer>& own,
                     const std::vector<models::UploadFromElsewhere>& elsewhere, const PresenceAnswer& openElsewhere);

}  // namespace pelk::app::views
