import QtQuick
import Pelk.Settings
import Pelk.Palette

// The settings place: the settings pane over the places' section (the navigator's), its General,
// Storage and Updates pages looked up by name (the General page handed the palette's shortcut row,
// without its heading), and the support section.
SettingsPane {
    id: place
    property QtObject places: null
    property QtObject live: null

    section: places && places.settingsSection ? places.settingsSection : "general"
    onSectionAsked: section => { if (places) places.askSettingsSection(section) }
    pages: ({ general: generalPage, storage: storagePage, updates: updatesPage, support: supportPage })

    Component {
        id: shortcutRow
        SearchShortcutRow {
            objectName: "searchShortcut"
            palette: place.live ? place.live.palette : null
            heading: false
        }
    }
    Component {
        id: generalPage
        NamedPage { name: "GeneralSettingsPage"; places: place.places; live: place.live; shortcut: shortcutRow }
    }
    Component {
        id: storagePage
        NamedPage { name: "StorageSettingsPage"; places: place.places; live: place.live }
    }
    Component {
        id: updatesPage
        NamedPage { name: "UpdatesSettingsPage"; places: place.places; live: place.live }
    }
    Component {
        id: supportPage
        SupportSection { places: place.places; live: place.live }
    }
}
