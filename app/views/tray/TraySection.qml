import QtQuick
import Pelk.Design

// A heading of a tray list: the section label 8 in from the sides, with 8 above and below.
Item {
    property alias text: label.text
    implicitWidth: 424
    implicitHeight: label.implicitHeight + 16
    SectionLabel {
        id: label
        x: 8
        y: 8
    }
}
