import QtQuick
import Pelk.Design

// An item with no appearance of its own: what any view of the application draws with.
Item {
    readonly property bool dark: Environment.dark
    readonly property color ink: Environment.palette.ink
}
