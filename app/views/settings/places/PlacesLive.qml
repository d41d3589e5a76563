import QtQuick
import Pelk.Settings

// The page of the window's team, settings, account or drive place, over the window's places (a
// WindowPlaces, or anything with the same members), whose `live` (a PlacesLive) says which page
// the place shows and holds the models and the live service the pages draw from. The team page,
// the drive's settings page and the settings sections' pages are looked up by name and are empty
// panels while their views do not exist; the gone-drive page, the account page and the support
// section are this module's. The refreshes start when the view comes on screen with its places.
// Any place other than team, account and drive shows the settings pane.
Item {
    id: placesView
    property QtObject places: null
    readonly property QtObject live: places ? places.live || null : null
    // Without its live object (a window made without one) the place alone picks the page.
    readonly property string place: places ? places.place : ""
    readonly property string page: live ? live.page
                                        : place === "team" || place === "account" ? place
                                        : place === "drive" ? (places.driveID ? "drive" : "gone")
                                        : "settings"
    property bool appeared: false

    function appear() {
        if (appeared || !live) return
        appeared = true
        live.appeared()
    }
    onLiveChanged: appear()
    Component.onCompleted: appear()

    Loader {
        objectName: "teamPlaceSlot"
        anchors.fill: parent
        active: placesView.page === "team"
        visible: active
        sourceComponent: NamedPage { name: "TeamPage"; places: placesView.places; live: placesView.live }
    }
    Loader {
        objectName: "drivePlaceSlot"
        anchors.fill: parent
        active: placesView.page === "drive"
        visible: active
        sourceComponent: NamedPage {
            name: "DriveSettingsPage"
            places: placesView.places
            live: placesView.live
            // Another drive is a fresh page.
            identity: placesView.live ? placesView.live.driveID : null
        }
    }
    Loader {
        objectName: "gonePlaceSlot"
        anchors.fill: parent
        active: placesView.page === "gone"
        visible: active
        sourceComponent: GoneDrivePage { places: placesView.places }
    }
    Loader {
        objectName: "accountPlaceSlot"
        anchors.fill: parent
        active: placesView.page === "account"
        visible: active
        sourceComponent: AccountPlace { places: placesView.places; live: placesView.live }
    }
    SettingsPlace {
        objectName: "settingsPane"
        anchors.fill: parent
        visible: placesView.page === "settings"
        places: placesView.places
        live: placesView.live
    }
}
