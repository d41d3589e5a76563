import QtQuick
import Pelk.Design
import Pelk.Tray

// A device of someone else on the shelf of an organisation the person runs: its tile as the feed
// gives it (its note only ever says when a look-alike was added); Sign out and Remove ask about it
// in that organisation.
DeviceTile {
    id: row
    required property var tile
    required property DevicesPanelFeed feed

    name: tile.name
    symbol: tile.symbol
    lineText: tile.lineText
    accessibleName: tile.accessibleName
    note: tile.note
    hasSignOut: tile.canSignOut
    hasRemove: tile.canRemove
    removeTitle: tile.removeTitle
    busy: tile.busy
    menuEntries: feed.tileMenu(tile, false, function(action) { row.act(action) })

    onSignOut: feed.teamSignOut(tile.id)
    onRemove: feed.teamRemove(tile.id, tile.orgID)

    function act(action) {
        if (action === "signOut") feed.teamSignOut(tile.id)
        else if (action === "remove") feed.teamRemove(tile.id, tile.orgID)
    }
}
