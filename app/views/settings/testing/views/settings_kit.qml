import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.Settings

// The settings kit for people to look at: a card of rows (a caption, a key, a loading bar, a name
// cut in the middle, a danger key) in the page column; the four notice tones, one with its action;
// and the danger key at rest, under the pointer, pressed, focused and disabled. Draw at 720x760.
SettingsPageColumn {
    width: 720
    height: 760

    SettingsCard {
        Layout.fillWidth: true
        title: "General"
        SettingsRow {
            title: "Open at login"
            caption: "PELK DRIVE starts when you sign in to the computer."
            divider: true
            KeyButton { text: "Turn off" }
        }
        SettingsRow {
            title: "Cache on this device"
            divider: true
            PlaceholderBar { width: 120 }
        }
        SettingsRow {
            title: "Keeps its files on"
            divider: true
            CutName { width: 200; text: "Archive disk of the second edit suite, bay 4" }
        }
        SettingsRow {
            title: "Clear the cache of Studio"
            caption: "Files you keep offline stay as they are."
            DangerKeyButton { text: "Clear cache…" }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 10
        NoticeLine { Layout.fillWidth: true; tone: "quiet"; text: "Offline. Last updated 2:05 PM" }
        NoticeLine { Layout.fillWidth: true; tone: "success"; text: "Saved on this device only." }
        NoticeLine {
            Layout.fillWidth: true
            tone: "warning"
            text: "Choosing where new drives keep their files arrives in a later version. Nothing moved."
            action: "Try again"
            run: function() {}
        }
        NoticeLine { Layout.fillWidth: true; tone: "danger"; text: "The cache could not be cleared. Nothing changed." }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: [
                { shown: Environment.NoInteraction, enabled: true },
                { shown: Environment.Hover, enabled: true },
                { shown: Environment.Pressed, enabled: true },
                { shown: Environment.Focused, enabled: true },
                { shown: Environment.NoInteraction, enabled: false },
            ]
            Item {
                required property var modelData
                width: key.width + 8
                height: key.height + 8
                Environment.interactionShown: modelData.shown
                DangerKeyButton {
                    id: key
                    x: 4
                    y: 4
                    text: "Retire this drive…"
                    enabled: parent.modelData.enabled
                }
            }
        }
    }
}
