import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Pelk.Design

// A floating menu 280 wide: its rows (the children) stacked with 4 above and below, on a raised
// surface of radius 12 with an ink rim at 14 % and a shadow of black at 40 %, blurred 16, 8 down.
Item {
    id: frame
    default property alias rows: column.data
    width: 280
    implicitWidth: 280
    implicitHeight: column.implicitHeight + 8
    height: implicitHeight

    RectangularGlow {
        anchors.fill: ground
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        glowRadius: 8
        spread: 0
        cornerRadius: 12 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    Rectangle {
        id: ground
        anchors.fill: parent
        radius: 12
        color: frame.Environment.palette.surfaceRaised
    }
    ColumnLayout {
        id: column
        y: 4
        width: parent.width
        spacing: 0
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(frame.Environment.palette.ink.r, frame.Environment.palette.ink.g,
                              frame.Environment.palette.ink.b, 0.14)
    }
}
