import QtQuick
import "trashed/trashed.js" as Trashed

// The whole window on the Trash place in each state of its panel: while a restore runs, once it
// landed, with every item back, and without a drive (an empty stack, as without the drive's trash
// model). Render at 1280x3200.
Column {
    ListedRoot {
        id: restoring
        route: "trash"
        places: ListedPlaces { page: "trash"; drive: restoring.drive; trashed: Trashed.restoring }
    }
    ListedRoot {
        id: landed
        route: "trash"
        places: ListedPlaces { page: "trash"; drive: landed.drive; trashed: Trashed.landed }
    }
    ListedRoot {
        id: emptied
        route: "trash"
        places: ListedPlaces { page: "trash"; drive: emptied.drive; trashed: Trashed.empty }
    }
    ListedRoot {
        route: "trash"
        phase: "noDrive"
        places: ListedPlaces { page: "trash"; trashed: Trashed.listed }
    }
}
