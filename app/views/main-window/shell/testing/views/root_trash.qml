import QtQuick
import "trashed/trashed.js" as Trashed

// The whole window on the Trash place of the listed drive, its trash page listing what was deleted
// from a drive the built daemon served (trashed/, written by pelk-trashed-drive). Render at 1280x800.
ListedRoot {
    id: picture
    route: "trash"
    places: ListedPlaces { page: "trash"; drive: picture.drive; trashed: Trashed.listed }
}
