// The four status tags in a row, live first. Draw at 320x40.
import QtQuick
import Pelk.Share

Row {
    x: 12
    y: 10
    spacing: 12
    Repeater {
        model: ["live", "turnedOff", "expired", "removed"]
        LifeTag { required property string modelData; life: modelData }
    }
}
