import QtQuick
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts

// The frame of every full-height settings page: its sections one under another, 24 apart, in a
// column 8 in from both sides and 16 from the top that fills the width and stays on the leading
// edge, in a view that scrolls when the page is taller than its window, far enough that the last
// row stands 88 above the bottom edge.
Flickable {
    id: page
    default property alias content: column.data
    readonly property alias column: column

    contentWidth: width
    contentHeight: column.implicitHeight + 16 + 88
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    Basic.ScrollBar.vertical: Basic.ScrollBar { policy: Basic.ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        objectName: "pageColumn"
        x: 8
        y: 16
        width: page.width - 16
        spacing: 24
    }
}
