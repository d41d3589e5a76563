import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray with nothing moving: the activity tab's empty state under a header that shows a status.
Rectangle {
    width: 440
    height: frame.implicitHeight
    color: Environment.palette.bg
    TrayFrame {
        id: frame
        header: TrayHeader {
            account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org", status: "Waiting for approval" })
        }
        content: Component { TrayActivity { note: "Nothing uploading or downloading" } }
    }
}
