import QtQuick
import Pelk.Design
import Pelk.Tray

// What the tray window shows until the application's state builds the whole menu content: the
// frame with the header of the signed-in account and the activity tab over the transfers model.
// The other tabs' bodies and the alerts come with their views. Escape raises `dismiss` for the
// host, once the account menu (which takes Escape first) is closed.
FocusScope {
    id: window
    required property TrayActivityFeed activity
    required property TrayAccountFeed account
    signal dismiss()
    signal openWindow()
    readonly property alias frame: frame

    width: frame.width
    height: frame.implicitHeight
    focus: true
    Keys.onEscapePressed: (event) => { window.dismiss(); event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: window.Environment.palette.bg
    }
    TrayFrame {
        id: frame
        header: TrayHeader {
            account: window.account.account
            canSignOut: window.account.canSignOut
            onQuit: Qt.quit()
        }
        onOpenWindow: window.openWindow()
        content: Component {
            Loader {
                active: frame.tab === "activity"
                sourceComponent: TrayActivity {
                    rows: window.activity.rows
                    elsewhere: window.activity.elsewhere
                    openElsewhere: window.activity.openElsewhere
                    note: window.activity.note
                    onAct: (row, action) => window.activity.act(row, action)
                    onClearNeverLanded: (choice) => window.activity.clearNeverLanded(choice)
                }
            }
        }
    }
}
