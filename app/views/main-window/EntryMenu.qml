import QtQuick
import Pelk.Design
import Pelk.MainWindow

// A context menu of the main window, drawn from the menu entries MainWindowValues builds, tidied
// first, each shortcut shown as its key cap says it.
ContextMenu {
    shown: MainWindowValues.tidy(entries)
    shortcutLabel: sequence => KeyboardShortcut.label(sequence)
}
