import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray with the account menu open over it: an account in two workspaces, offline, with sign
// out offered, the second item highlighted from the keyboard. Render with reduceMotion=true (the
// menu otherwise fades in from nothing).
Rectangle {
    width: 440
    height: frame.implicitHeight
    color: Environment.palette.bg
    TrayFrame {
        id: frame
        accountOpen: true
        header: TrayHeader {
            account: TrayValues.account({ name: "Ada Augusta King, Countess of Lovelace", email: "ada.augusta.king.lovelace@analytical-engines.example.org",
                                          offline: true,
                                          workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" },
                                                       { id: "o2", name: "Archive", email: "ada@example.org", role: "member" }] })
            canSignOut: true
        }
        counts: ({ drives: 2, trash: 14 })
        content: Component { TrayActivity { note: "Nothing uploading or downloading" } }
    }
    Connections {
        target: frame
        function onMenuChanged() { if (frame.menu) { frame.menu.highlight = 1; frame.menu.byKeyboard = true } }
    }
}
