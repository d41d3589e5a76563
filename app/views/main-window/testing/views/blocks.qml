import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The window's building blocks for people to look at: keys (plain, prominent, a symbol alone,
// disabled, and Share under "Coming soon"); page headers for a mounted drive with its picture, for
// a drive that is not mounted (its ghost), for a folder with a long name, and for a page with its
// own picture; segment wells with a choice and with none; workspace marks; drive pictures; and
// three islands stepping aside (fully in, half, nearly gone) over a striped ground.
Rectangle {
    id: root
    color: Environment.palette.bg
    ViewEnvironment.driveGhost: ({ dark: "qrc:/pelk-tray/DriveUnmountedDark.svg",
                                   light: "qrc:/pelk-tray/DriveUnmountedLight.svg" })
    readonly property var studio: ({ id: "d1", name: "Studio", mounted: true, image: "qrc:/DriveColors/cobalt.png" })
    readonly property var archive: ({ id: "d2", name: "Archive", mounted: false, image: "qrc:/DriveColors/ember.png" })
    property string view: "list"

    Column {
        x: 24
        y: 24
        width: root.width - 48
        spacing: 20

        Row {
            spacing: 12
            Key { symbol: "arrow.clockwise"; title: "Try again" }
            Key { symbol: "folder"; title: "New folder"; prominent: true }
            Key { symbol: "link"; help: "Copy link" }
            Key { title: "Disabled"; enabled: false }
            ComingSoonLabel {
                spacing: 8
                Key { symbol: "link"; title: "Share" }
            }
        }

        PageHeader {
            width: parent.width
            drive: root.studio
            title: "Studio"
            line: "1,204 items \u00b7 38.2 GB"
            lineSymbol: "externaldrive"
            Row {
                spacing: 8
                Key { symbol: "folder"; title: "Show in Files" }
                Key { symbol: "gearshape"; help: "Drive settings" }
            }
        }
        PageHeader {
            width: parent.width
            drive: root.archive
            title: "Archive"
            line: "Not mounted. Mount it to see its files."
        }
        PageHeader {
            width: 420
            symbol: "folder"
            title: "A folder with a very long name that will not fit on one line 2024"
            line: "The line under the title wraps onto as many lines as the width needs: 12 items, 3 folders"
        }
        PageHeader {
            width: parent.width
            image: "qrc:/DriveColors/forest.png"
            title: "Team"
            line: "3 people"
        }

        Row {
            spacing: 16
            SegmentWell {
                label: "View"
                options: [{ value: "list", title: "List" }, { value: "mosaic", title: "Mosaic" },
                          { value: "columns", title: "Columns" }]
                selection: root.view
            }
            SegmentWell {
                label: "Density"
                options: [{ value: 1, title: "Roomy" }, { value: 2, title: "Compact" }]
                selection: 3
            }
        }

        Row {
            spacing: 12
            WorkspaceMark { name: "tidewater"; colour: Labels.driveColour("cobalt"); side: 24 }
            WorkspaceMark { name: "Forest crew"; colour: Labels.driveColour("forest"); side: 32 }
            WorkspaceMark { name: ""; colour: Labels.driveColour("ember"); side: 24 }
            DrivePicture { drive: root.studio; side: 48 }
            DrivePicture { drive: root.archive; side: 48 }
            DrivePicture { drive: ({ mounted: true, image: "" }); side: 48 }
        }

        Item {
            width: parent.width
            height: 96
            Row {
                anchors.fill: parent
                Repeater {
                    model: 24
                    Rectangle { width: 12; height: 96; color: index % 2 ? root.Environment.palette.quietFillStrong : "transparent" }
                }
            }
            Row {
                x: 12
                y: 16
                spacing: 24
                Repeater {
                    model: [1, 0.75, 0.51]
                    IslandAside {
                        required property var modelData
                        shown: modelData
                        edge: Qt.LeftEdge
                        width: 88
                        height: 64
                        IslandIn {
                            index: 0
                            Rectangle {
                                radius: 12
                                color: root.Environment.palette.surfaceRaised
                                border.color: root.Environment.palette.edge
                                Text {
                                    anchors.centerIn: parent
                                    text: "shown " + modelData
                                    font: Tokens.textStyle("callout")
                                    color: root.Environment.palette.ink
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
