import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow
import Pelk.Settings
import Pelk.Share
import Pelk.Team

// The ownership transfer sheet, exactly 640 wide, its height its content's: the header ("Transfer
// ownership of <org>" and the close glyph); the body (what the new Owner takes on, the notice that
// transferring is not in this version, then the notice that there is no Admin, or one row per
// Admin, 56 high, to pick from); a hairline; and the footer ("You’ll sign in again to confirm.",
// Cancel and "Sign in again to transfer"). `fields` are the window's (its sheets' `transfer`),
// `sheets` the window's sheets, whose close it calls; `confirm` gets the picked Admin after the
// confirmation's verb. Its pick and question are its TransferController's.
FluidGlass {
    id: sheet
    objectName: "transferSheet"
    property var fields: ({})
    property QtObject sheets: null
    // The window's confirmation host, unless a test hands one.
    property QtObject host: ViewEnvironment.confirmHost
    // What the confirmed transfer does; this version's window does nothing with it.
    property var confirm: function(admin) {}
    readonly property alias controller: transfer
    readonly property var v: transfer.view
    readonly property var palette_: Environment.palette

    function close() { if (sheets) sheets.close() }

    implicitWidth: 640
    width: 640
    implicitHeight: column.implicitHeight
    height: implicitHeight
    radius: 12
    Accessible.role: Accessible.Dialog
    Accessible.name: (v.title || "") + ", dialog"
    // The sheet takes the keyboard as it opens, so the cancel key (Escape) leaves it.
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: event => {
        if (event.matches(StandardKey.Cancel)) {
            event.accepted = true
            sheet.close()
        }
    }

    TransferController {
        id: transfer
        fields: sheet.fields
        host: sheet.host
        onConfirmed: admin => sheet.confirm(admin)
    }

    ColumnLayout {
        id: column
        width: sheet.width
        spacing: 0

        RowLayout {
            objectName: "transferHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Text {
                objectName: "transferTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: sheet.v.title || ""
                elide: Text.ElideRight
                font.family: Tokens.font("title").family
                font.pixelSize: Tokens.font("title").pixelSize
                font.weight: Font.DemiBold
                color: sheet.palette_.ink
            }
            GlyphButton {
                id: closeGlyph
                objectName: "closeTransfer"
                Accessible.name: "Close"
                contentItem: Symbol { name: "xmark"; color: parent.glyphColour; width: 16; height: 16 }
                onClicked: sheet.close()
                HelpTip { text: "Close"; shown: closeGlyph.hovered }
            }
        }

        ColumnLayout {
            objectName: "transferBody"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 16
            spacing: 16
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "The new Owner runs billing, the team\u2019s link rules and who is an Admin. You become an Admin. There is one Owner at a time."
                font: Tokens.textStyle("callout")
                color: sheet.palette_.ink2
            }
            ShareNotice {
                objectName: "unavailableNotice"
                visible: !!sheet.v.unavailable
                Layout.fillWidth: true
                symbol: "clock"
                text: "Transferring ownership isn\u2019t in this version of PELK DRIVE yet."
                tint: sheet.palette_.ink2
            }
            ShareNotice {
                objectName: "noAdminNotice"
                visible: !!sheet.v.noAdmins
                Layout.fillWidth: true
                symbol: "shield"
                text: "There\u2019s no Admin to hand it to. Make someone an Admin first, from their card in People."
                tint: sheet.palette_.ink2
            }
            // Always laid out (empty without Admins): a list shown only later kept its rows unplaced.
            ColumnLayout {
                objectName: "adminList"
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: transfer.rows
                    RowButton {
                        id: adminRow
                        required property var modelData
                        readonly property bool picked: modelData.id === sheet.v.picked
                        objectName: "adminRow-" + modelData.id
                        Layout.fillWidth: true
                        implicitHeight: 56
                        radius: 12
                        selected: picked
                        rest: sheet.palette_.quietFill
                        lit: false
                        hovers: true
                        fills: true
                        leftPadding: 12
                        rightPadding: 12
                        Accessible.name: modelData.name + ", " + modelData.email
                        Accessible.selected: picked
                        onClicked: transfer.pick(modelData.id)
                        contentItem: RowLayout {
                            spacing: 12
                            Symbol {
                                objectName: "radio"
                                Layout.alignment: Qt.AlignVCenter
                                name: adminRow.picked ? "largecircle.fill.circle" : "circle"
                                color: adminRow.picked ? sheet.palette_.ink : sheet.palette_.ink3
                                width: 16
                                height: 16
                                Accessible.ignored: true
                            }
                            Avatar {
                                objectName: "avatar"
                                Layout.alignment: Qt.AlignVCenter
                                name: adminRow.modelData.name
                                picture: adminRow.modelData.picture || ""
                                size: 32
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 0
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: adminRow.modelData.name
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Tokens.textStyle("body").family
                                    font.pixelSize: Tokens.textStyle("body").pixelSize
                                    font.weight: Font.Medium
                                    color: sheet.palette_.ink
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: adminRow.modelData.email
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font: Tokens.textStyle("callout")
                                    color: sheet.palette_.ink3
                                }
                            }
                            RoleMark {
                                Layout.alignment: Qt.AlignVCenter
                                role: adminRow.modelData.role
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: sheet.palette_.edge
        }

        RowLayout {
            objectName: "transferFooter"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            Row {
                Layout.fillWidth: true
                spacing: 6
                Symbol {
                    name: "lock"
                    color: sheet.palette_.ink3
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: "You\u2019ll sign in again to confirm."
                    font: Tokens.textStyle("callout")
                    color: sheet.palette_.ink3
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            KeyButton {
                objectName: "cancelKey"
                text: "Cancel"
                onClicked: sheet.close()
            }
            Key {
                objectName: "transferKey"
                title: "Sign in again to transfer"
                prominent: true
                help: sheet.v.transferHelp || ""
                enabled: !!sheet.v.canTransfer
                onClicked: transfer.askConfirm()
            }
        }
    }
}
