import QtQuick
import Pelk.Design
import Pelk.FirstRun
import Pelk.Mounting
import Pelk.Updates

// The welcome of a person who joined an organisation by invitation, one card per case of `joined`
// (`case`: "loading", "member", "guest", "offline" or "withdrawn"): while the drives load, as a
// member with the list of drives (rows coloured Cobalt, Ember, Olive in turn), as a guest of one
// drive until a time (`until`, already written out), offline, and an invite withdrawn. None has a
// back key or an Escape of the card's own; the withdrawn card's "Close" answers Escape.
FRCard {
    id: card
    property var joined: ({ case: "loading", org: "" })
    property url pitch
    property FRActions act: null

    readonly property string shownCase: joined.case || "loading"
    readonly property var drives: joined.drives || []
    readonly property var rowColours: ["Cobalt", "Ember", "Olive"]
    readonly property string joinedTitle: "You joined " + (joined.org || "") + "."
    readonly property string memberLead: {
        const n = drives.length
        if (n === 0) return "Your drive is ready in Files."
        if (n === 1) return drives[0] + " is ready in Files."
        // "X and 1 more drive" are two drives: the verb is plural.
        return drives[0] + " and " + (n - 1) + " more " + (n === 2 ? "drive" : "drives") + " are ready in Files."
    }
    // The member's and the guest's hero have no Pitch to fall back on: a colour without its picture
    // draws the hero's own fallback.
    readonly property url heroImage: shownCase === "member" ? (drives.length > 0 ? DriveColours.source("Cobalt") : pitch)
                                   : shownCase === "guest" ? DriveColours.source("Ember") : pitch
    readonly property bool celebrating: shownCase === "member" || shownCase === "guest"

    hero: Component { FRHero { image: card.heroImage; celebrate: card.celebrating } }

    FRHeading {
        objectName: "heading"
        title: card.shownCase === "guest" ? "Welcome, guest."
             : card.shownCase === "withdrawn" ? "This invite is no longer valid."
             : card.joinedTitle
        lead: card.shownCase === "member" ? card.memberLead
            : card.shownCase === "guest" ? "You can open " + (card.joined.drive || "") + " until " + (card.joined.until || "") + "."
            : card.shownCase === "withdrawn" ? "Ask " + (card.joined.inviter || "") + " to send a new one. Nothing was set up on this device."
            : ""
    }
    FRLine {
        objectName: "offline"
        visible: card.shownCase === "offline"
        text: "You're offline. Your drives appear when you reconnect."
        kind: FRLine.Wait
    }
    Item {
        objectName: "driveList"
        visible: card.shownCase === "member"
        width: parent.width
        implicitHeight: box.height + 8
        Rectangle {
            id: box
            y: 8
            width: parent.width
            height: rows.implicitHeight + 8
            radius: 12
            color: card.Environment.palette.quietFill
            Column {
                id: rows
                x: 4
                y: 4
                width: parent.width - 8
                Repeater {
                    model: card.drives
                    Item {
                        id: row
                        objectName: "driveRow"
                        required property string modelData
                        required property int index
                        readonly property string colour: card.rowColours[index % 3]
                        width: rows.width
                        height: 48
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData + ", In Files"
                        Row {
                            x: 8
                            width: parent.width - 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            UpdateDriveArt {
                                objectName: "driveArt"
                                width: 32
                                height: 32
                                anchors.verticalCenter: parent.verticalCenter
                                image: DriveColours.source(row.colour)
                                Accessible.ignored: true
                            }
                            Text {
                                objectName: "driveName"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 32 - 12 - 12 - place.implicitWidth
                                text: row.modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font: Tokens.textStyle("body")
                                color: card.Environment.palette.ink
                                Accessible.ignored: true
                            }
                            Text {
                                id: place
                                anchors.verticalCenter: parent.verticalCenter
                                text: "In Files"
                                textFormat: Text.PlainText
                                font: Tokens.textStyle("callout")
                                color: card.Environment.palette.ink3
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }

    keys: FRKeys {
        FRBusyKey {
            objectName: "busyKey"
            visible: card.shownCase === "loading"
            title: "Getting your drives"
        }
        FROpenInFiles {
            objectName: "openInFiles"
            visible: card.shownCase === "member" || card.shownCase === "guest"
            onClicked: card.act.openFinder()
        }
        FRKey {
            objectName: "contact"
            visible: card.shownCase === "withdrawn"
            text: "Contact " + (card.joined.inviter || "")
            onClicked: card.act.contact()
        }
        quiet: [
            FRQuiet {
                objectName: "showAround"
                visible: card.shownCase === "member" || card.shownCase === "offline"
                title: "Show me around"
                onRun: card.act.showAround()
            },
            FRQuiet {
                id: closeKey
                objectName: "close"
                visible: card.shownCase === "withdrawn"
                title: "Close"
                onRun: card.act.cancel()
                Shortcut {
                    sequence: "Escape"
                    enabled: closeKey.visible
                    onActivated: closeKey.run()
                }
            }
        ]
    }
}
