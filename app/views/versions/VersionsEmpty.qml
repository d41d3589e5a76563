import QtQuick
import QtQuick.Layouts
import Pelk.Design
import Pelk.MainWindow

// Nothing to list, said plainly: a symbol, a title, a message that wraps and, when `buttonTitle`
// is given, a key under them, centred on a sunken well as wide as the body.
Item {
    id: empty
    property string symbol
    property string title
    property string message
    property string buttonSymbol
    property string buttonTitle
    property var run: function() {}
    readonly property var palette_: Environment.palette

    implicitHeight: column.implicitHeight + 48
    Well {
        anchors.fill: parent
        radius: 12
    }
    ColumnLayout {
        id: column
        x: 16
        y: 24
        width: empty.width - 32
        spacing: 8
        Symbol {
            Layout.alignment: Qt.AlignHCenter
            name: empty.symbol
            font: Tokens.textStyle("title2")
            color: empty.palette_.ink3
            Accessible.ignored: true
        }
        Text {
            objectName: "emptyTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            wrapMode: Text.Wrap
            font.family: Tokens.textStyle("body").family
            font.pixelSize: Tokens.textStyle("body").pixelSize
            font.weight: Font.DemiBold
            color: empty.palette_.ink
        }
        Text {
            objectName: "emptyMessage"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.message
            wrapMode: Text.Wrap
            font: Tokens.textStyle("callout")
            color: empty.palette_.ink3
        }
        Key {
            objectName: "emptyButton"
            visible: empty.buttonTitle !== ""
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            symbol: empty.buttonSymbol
            title: empty.buttonTitle
            prominent: true
            onClicked: empty.run()
        }
    }
}
