import QtQuick
import Pelk.MainWindow.Shell

// The alerts column under the title row, aligned with the content column: what `content` makes (a
// single alert, or a Repeater of them, whose items land in the column) stacked top down, leading
// aligned, 12 apart. No alert grows past the column, which the shell keeps at most 880 wide and
// inside the window. It stays while the islands hide.
Column {
    id: column
    property Component content: null
    property var made: null
    property bool completed: false

    spacing: 12

    function remake() {
        if (made) made.destroy()
        made = content ? content.createObject(column) : null
    }
    onContentChanged: if (completed) remake()
    Component.onCompleted: { completed = true; remake() }
    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i) {
            const alert = children[i]
            if (alert instanceof Repeater) continue
            alert.width = Qt.binding(() => Math.min(alert.implicitWidth > 0 ? alert.implicitWidth : column.width, column.width))
        }
    }
}
