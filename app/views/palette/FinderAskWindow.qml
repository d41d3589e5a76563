import QtQuick
import QtQuick.Window
import Pelk.Design
import Pelk.Palette

// One online-only question in a window of its own: on top of other windows, centred on its screen
// and not modal, so several questions can stand at once. `panel` (a FinderAskPanel) hears the
// answer under the question's token. The desktop gives the window a close button (and Alt+F4)
// that the keys cannot stand in for: closing it is a no, so the panel lets the question go rather
// than holding a window nobody can answer any more.
Window {
    id: window
    property QtObject panel: null
    property string token: ""
    property alias title_: card.title
    property alias body: card.body
    property alias button: card.button

    width: card.width
    height: card.height
    flags: Qt.Dialog | Qt.WindowStaysOnTopHint
    modality: Qt.NonModal
    title: card.title
    color: Environment.palette.bg

    onClosing: if (window.panel) window.panel.no(window.token)

    FinderAskCard {
        id: card
        answer: function(yes) {
            if (!window.panel) return
            if (yes) window.panel.yes(window.token)
            else window.panel.no(window.token)
        }
    }
}
