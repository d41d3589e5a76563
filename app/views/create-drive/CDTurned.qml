import QtQuick
import Pelk.Updates

// The drive art turned about its vertical axis by `degrees`, seen with a perspective of 0.5 about
// its centre: a rotation about y whose far edge shrinks as it turns away.
UpdateDriveArt {
    id: turned
    property real degrees: 0
    transform: Matrix4x4 {
        matrix: {
            const a = turned.degrees * Math.PI / 180
            const w = turned.width > 0 ? turned.width : 1
            const cx = turned.width / 2, cy = turned.height / 2
            // Translate to the centre, rotate about y, add perspective (depth 0.5 of the width), back.
            const c = Math.cos(a), s = Math.sin(a)
            const p = -s / (w * 0.5) * 0.5
            const m = Qt.matrix4x4(c, 0, 0, 0,
                                   0, 1, 0, 0,
                                   0, 0, 1, 0,
                                   p, 0, 0, 1)
            const to = Qt.matrix4x4(1, 0, 0, -cx, 0, 1, 0, -cy, 0, 0, 1, 0, 0, 0, 0, 1)
            const back = Qt.matrix4x4(1, 0, 0, cx, 0, 1, 0, cy, 0, 0, 1, 0, 0, 0, 0, 1)
            return back.times(m.times(to))
        }
    }
}
