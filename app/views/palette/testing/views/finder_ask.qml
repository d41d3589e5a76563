import QtQuick
import Pelk.Design
import Pelk.Palette

// The file manager's online-only question three ways: one name without a size, two names with
// what they free, and a long right-to-left name cut to 200 graphemes, with the confirming key
// under the pointer. Draw at 640x560.
Rectangle {
    width: 640
    height: 560
    color: Environment.palette.bg
    Column {
        x: 20
        y: 16
        spacing: 12
        FinderAskCard {
            title: "Make Report.pdf online only?"
            body: "It stays on the drive and downloads again when you open it."
            button: "Make Online Only"
        }
        FinderAskCard {
            title: "Make these 2 items online only?"
            body: "This frees 1.5 MB on this device. They stay on the drive and download again when you open them."
            button: "Make Online Only"
        }
        FinderAskCard {
            title: "Make " + "\u05e7\u05d5\u05d1\u05e5 \u05d0\u05e8\u05d5\u05da ".repeat(20).substring(0, 200) + " online only?"
            body: "It stays on the drive and downloads again when you open it."
            button: "Make Online Only"
        }
    }
}
