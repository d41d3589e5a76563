import QtQuick
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The window's transfers in one capsule 40 high on the glass: the uploads and the downloads under
// way, each with its mark filling as the set comes along and how many there are; how many rows
// need the person; and the whole percentage done (TrayValues.pill). The numbers are ink at
// semibold, the words ink2, digits monospaced; every group after the first stands 12 off, the
// percentage always does. 10 in from the leading edge, 20 from the trailing one. Pressing it asks
// to `open` the tray. Without rows it draws nothing at all. `rows` are the transfers model's rows
// (trayTransfer values); `tint` is the shell's and not drawn.
Item {
    id: pill
    property var rows: []
    property color tint: "transparent"
    signal open()

    readonly property var figures: TrayValues.pill(rows)
    readonly property var palette_: Environment.palette
    readonly property font style: Tokens.monospacedDigits(Tokens.textStyle("callout"))

    visible: rows.length > 0
    implicitWidth: label.implicitWidth + 30
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight

    FluidGlass {
        objectName: "glass"
        anchors.fill: parent
        radius: 9999
        blending: FluidGlass.WithinWindow
    }

    RowButton {
        id: button
        objectName: "button"
        anchors.fill: parent
        radius: 9999
        selected: false
        rest: "transparent"
        lit: false
        ring: false
        hovers: true
        fills: true
        leftPadding: 10
        rightPadding: 20
        topPadding: 0
        bottomPadding: 0
        Accessible.name: "Transfers"
        HelpTip { text: "Transfers"; shown: button.hovered }
        onClicked: pill.open()

        contentItem: Row {
            id: label
            objectName: "label"
            spacing: 8

            Row {
                objectName: "uploads"
                visible: pill.figures.up !== undefined
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ResidencyMark {
                    objectName: "mark"
                    anchors.verticalCenter: parent.verticalCenter
                    badge: "uploading"
                    progress: pill.figures.up ? pill.figures.up.fraction : undefined
                }
                Text {
                    objectName: "count"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: pill.figures.up ? pill.figures.up.count : ""
                    font.family: pill.style.family
                    font.pixelSize: pill.style.pixelSize
                    font.weight: Font.DemiBold
                    color: pill.palette_.ink
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "uploading"
                    font: pill.style
                    color: pill.palette_.ink2
                }
            }
            Row {
                objectName: "downloads"
                visible: pill.figures.down !== undefined
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: pill.figures.down ? pill.figures.down.lead : 0
                spacing: 8
                ResidencyMark {
                    objectName: "mark"
                    anchors.verticalCenter: parent.verticalCenter
                    badge: "downloading"
                    progress: pill.figures.down ? pill.figures.down.fraction : undefined
                }
                Text {
                    objectName: "count"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: pill.figures.down ? pill.figures.down.count : ""
                    font.family: pill.style.family
                    font.pixelSize: pill.style.pixelSize
                    font.weight: Font.DemiBold
                    color: pill.palette_.ink
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "downloading"
                    font: pill.style
                    color: pill.palette_.ink2
                }
            }
            Row {
                objectName: "attention"
                visible: pill.figures.attention > 0
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: pill.figures.attentionLead
                spacing: 8
                ResidencyMark {
                    objectName: "mark"
                    anchors.verticalCenter: parent.verticalCenter
                    badge: "failed"
                }
                Text {
                    objectName: "words"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: pill.figures.attentionText
                    font: pill.style
                    color: pill.palette_.ink2
                }
            }
            Text {
                objectName: "percent"
                textFormat: Text.PlainText
                visible: pill.figures.percent !== undefined
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 12
                text: pill.figures.percent !== undefined ? pill.figures.percent + "%" : ""
                font.family: pill.style.family
                font.pixelSize: pill.style.pixelSize
                font.weight: Font.DemiBold
                color: pill.palette_.ink
            }
        }
    }
}
