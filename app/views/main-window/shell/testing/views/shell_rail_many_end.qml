import QtQuick

// The shell with sixteen drives, the open one last, the rail scrolled to its end so the last
// drive shows whole above the utility island. Render at 1280x800.
ListedShell {
    id: view
    ManyDrives { id: many }
    driveList: many.drives.concat([drive])
    function named(item, name) {
        if (item.objectName === name) return item
        const children = item.children || []
        for (let k = 0; k < children.length; ++k) {
            const found = named(children[k], name)
            if (found) return found
        }
        return null
    }
    Component.onCompleted: {
        const scroller = named(view, "scroller")
        scroller.contentY = scroller.contentHeight - scroller.height
    }
}
