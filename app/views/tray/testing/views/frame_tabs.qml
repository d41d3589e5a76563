import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray with each tab selected in turn and nothing in it, side by side: the activity tab's
// "Nothing moving", the empty drive list and trash as their tabs show them, and the share tab,
// whose view comes later, with no body at all, so the frame closes up under the tab strip.
Rectangle {
    width: 4 * 440 + 3 * 16
    height: tabs.implicitHeight
    color: Environment.palette.bg
    Row {
        id: tabs
        spacing: 16
        Repeater {
            model: ["activity", "drives", "share", "trash"]
            TrayFrame {
                id: frame
                required property string modelData
                tab: modelData
                header: TrayHeader {
                    account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org",
                                                  workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "member" }] })
                }
                content: Component {
                    Loader {
                        sourceComponent: frame.tab === "activity" ? activity
                                       : frame.tab === "drives" ? drives
                                       : frame.tab === "trash" ? trash : null
                        Component { id: activity; TrayActivity { note: "Nothing uploading or downloading" } }
                        Component {
                            id: drives
                            TrayEmpty { width: 424; symbol: "externaldrive"; title: "No drives yet"
                                        message: "Drives your workspace shares with you show up here." }
                        }
                        Component {
                            id: trash
                            TrayEmpty { width: 424; symbol: "trash"; title: "Trash is empty"
                                        message: "Files deleted from a drive stay here for 30 days." }
                        }
                    }
                }
            }
        }
    }
}
