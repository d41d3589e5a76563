import QtQuick
import Pelk.Design

// Where a figure will stand once it has loaded: a capsule 8 high in quietFillStrong, as wide as it
// is made, read out as "Loading".
Rectangle {
    implicitWidth: 80
    implicitHeight: 8
    height: 8
    radius: 4
    color: Environment.palette.quietFillStrong
    Accessible.role: Accessible.StaticText
    Accessible.name: "Loading"
}
