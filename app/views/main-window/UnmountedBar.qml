import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// The strip over the page of a drive that is not mounted, on a well with corners 12 (a container
// for accessibility): the drive's picture of 40; "Not mounted. Mount it to open files in Files and
// your apps." in the callout face and ink2, wrapping, and under it the last mount's failure in the
// warning colour beside its triangle, selectable for copying (never while a new attempt runs);
// then, past a space of at least 12, either the spinner and the drive's `line` in ink3 while it
// is working, or the prominent Mount key (its help "Mount " + name), which runs `mount`.
// `drive` is a drive's fields as RailValues takes them.
Item {
    id: bar
    property var drive: ({})
    property var mount: function() {}
    readonly property bool working: drive.working === true
    readonly property string failure: working ? "" : (drive.mountFailure || "")
    readonly property var palette_: Environment.palette

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 16
    Accessible.role: Accessible.Grouping

    Well {
        anchors.fill: parent
        radius: 12
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        DrivePicture {
            objectName: "picture"
            side: 40
            drive: bar.drive
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Text {
                objectName: "note"
                text: "Not mounted. Mount it to open files in Files and your apps."
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: bar.palette_.ink2
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "failureLine"
                visible: bar.failure !== ""
                spacing: 6
                Layout.fillWidth: true
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    font: Tokens.textStyle("callout")
                    color: bar.palette_.signalWarning
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                }
                TextEdit {
                    objectName: "failure"
                    text: bar.failure
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    persistentSelection: false
                    font: Tokens.textStyle("callout")
                    color: bar.palette_.signalWarning
                    selectionColor: bar.palette_.stateSelected
                    selectedTextColor: bar.palette_.signalWarning
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item {
            Layout.minimumWidth: 12
            Layout.preferredWidth: 12
        }
        Row {
            objectName: "progress"
            visible: bar.working
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
            Spinner { anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "line"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.drive.line || ""
                textFormat: Text.PlainText
                font: Tokens.textStyle("callout")
                color: bar.palette_.ink3
            }
        }
        Key {
            objectName: "mountKey"
            visible: !bar.working
            title: "Mount"
            prominent: true
            help: "Mount " + (bar.drive.name || "")
            Layout.alignment: Qt.AlignVCenter
            onClicked: if (typeof bar.mount === "function") bar.mount()
        }
    }
}
