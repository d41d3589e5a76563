pragma Singleton
import QtQuick

// The sheet's two motions: quick (0.18 s) for step moves and their cross-fades, glide (0.56 s)
// for colour picks and the landing, each on its timing curve.
QtObject {
    readonly property int quick: 180
    readonly property var quickCurve: [0.2, 0, 0, 1, 1, 1]
    readonly property int glide: 560
    readonly property var glideCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
}
