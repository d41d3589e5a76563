import QtQuick
import Pelk.Design

// The what's-new sheet over the whole window on the scrim, for `offer` (an UpdateOfferModel, or
// anything with its properties `sheet` and `menu` and its functions): nothing while its sheet map
// is empty or of kind "none". A click on the scrim closes the sheet; Escape closes the open menu,
// else the sheet. The time being picked lives here, from tomorrow at 9:00 AM, as long as the
// overlay does. The card is 640 wide on glass of radius 12, centred.
FocusScope {
    id: overlay
    objectName: "whatsNewOverlay"
    property QtObject offer: null
    property url image
    readonly property var surface: offer && offer.sheet ? offer.sheet : ({})
    readonly property bool shows: surface.kind !== undefined && surface.kind !== "none"
    readonly property string menu: offer ? offer.menu : "none"
    // Now as the overlay was drawn; menus work their times out against it.
    property double now: offer ? offer.nowMs() : 0
    property var pick: ({ day: "tomorrow", hour: "9", minute: "00", pm: false })

    anchors.fill: parent
    visible: shows
    focus: true
    // While the sheet is up it takes Escape alone: the menu first, then the sheet.
    Shortcut {
        sequence: "Escape"
        enabled: overlay.shows && overlay.offer !== null
        onActivated: {
            if (overlay.offer.menu !== "none") overlay.offer.closeMenu()
            else overlay.offer.closeSheet()
        }
    }
    onMenuChanged: if (offer) now = offer.nowMs()

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: overlay.Environment.palette.overlayScrim
        MouseArea {
            anchors.fill: parent
            onClicked: if (overlay.offer) overlay.offer.closeSheet()
        }
    }
    FluidGlass {
        objectName: "card"
        anchors.centerIn: parent
        width: 640
        height: sheet.implicitHeight
        radius: 12
        covers: true
        // The card takes its own clicks; the scrim's never reach through it.
        MouseArea { anchors.fill: parent }
        WhatsNewSheet {
            id: sheet
            surface: overlay.surface
            menu: overlay.menu
            image: overlay.image
            actions: overlay.offer
            now: overlay.now
            pick: overlay.pick
            onPickEdited: (next) => overlay.pick = next
        }
    }
}
