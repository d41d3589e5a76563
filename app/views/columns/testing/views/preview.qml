import QtQuick
import Pelk.Design
import Pelk.Columns
import Pelk.MainWindow

// The preview island: a clip of 65 s with its shape known (left), an online-only audio file while
// offline with no shape and an upload from another device with its versions key disabled
// (right). Render at 680x620.
Rectangle {
    width: 680
    height: 620
    color: Environment.palette.bg
    Row {
        x: 12
        y: 12
        spacing: 12
        PreviewIsland {
            height: 596
            item: MainWindowValues.item({ id: 1, name: "A001_C010_0915XY.mov", size: 1500000, badge: "pinned",
                                          modified: new Date(2026, 2, 2, 15, 7) })
            shape: ({ aspect: 2.39, duration: 65 })
            hasVerbs: true
            now: function() { return new Date(2026, 11, 18, 9, 0) }
        }
        PreviewIsland {
            height: 596
            item: MainWindowValues.item({ id: 2, name: "Interview with the harbour master, second half, room tone and wild lines.wav",
                                          size: 12345678901, badge: "remoteUpload", uploadingFrom: "Studio" })
            offline: true
            hasVerbs: true
        }
    }
}
