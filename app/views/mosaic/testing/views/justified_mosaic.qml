import QtQuick
import Pelk.Mosaic

// Forty clips and stills of mixed shapes as justified rows, broken at a settled 1000 and stretched
// to the picture's width; each tile a plain block showing its frame.
Rectangle {
    color: "#808080"
    JustifiedMosaic {
        width: parent.width
        rest: 1000
        items: {
            const shapes = [1.5, 0.5625, 1.7778, 1, 0.75, 3, 1.3333, 0.6667]
            const list = []
            for (let i = 0; i < 40; ++i)
                list.push({ id: i, aspect: shapes[(i * 5) % shapes.length] })
            return list
        }
        aspect: item => item.aspect
        tile: Rectangle {
            property var item
            color: Qt.hsla((item.id * 0.13) % 1, 0.45, 0.55, 1)
            radius: 6
            Text { anchors.centerIn: parent; text: item.id; color: "white"; font.pixelSize: 14 }
        }
    }
}
