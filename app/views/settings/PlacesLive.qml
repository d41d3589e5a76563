import QtQuick

// The page of the window's team, settings, account or drive place, over the window's places (a
// WindowPlaces, or anything with the same members): the account place's page, the settings place
// (its sidebar, following the places' section, over no section pages yet), and nothing yet for
// the others. The account page is a view of its own, so a window without the account and tray
// modules still loads this one.
Item {
    id: live
    property QtObject places: null
    readonly property string place: places ? places.place : ""

    Loader {
        objectName: "accountPlaceSlot"
        anchors.fill: parent
        active: live.place === "account"
        visible: active
        source: active ? Qt.resolvedUrl("AccountPlace.qml") : ""
        onLoaded: item.places = Qt.binding(() => live.places)
    }
    SettingsPane {
        objectName: "settingsPane"
        anchors.fill: parent
        visible: live.place === "settings"
        section: live.places && live.places.settingsSection ? live.places.settingsSection : "general"
        onSectionAsked: section => { if (live.places) live.places.askSettingsSection(section) }
    }
    Item {
        objectName: "emptyPanel"
        visible: live.place !== "account" && live.place !== "settings"
    }
}
