import QtQuick

// The shell over the listed drive's top folder as a list, the workspace pill's menu open for an
// owner. Render at 1280x800.
ListedShell {
    id: view
    function pillMenu(item) {
        if (!item) return null
        if (item.objectName === "pillMenu") return item
        // A menu is no child item of the pill, only among its data.
        const within = item.data || []
        for (let i = 0; i < within.length; ++i) {
            const found = pillMenu(within[i])
            if (found) return found
        }
        return null
    }
    Component.onCompleted: {
        const menu = view.pillMenu(view)
        if (menu) { menu.x = 8; menu.y = 32; menu.open() }
    }
}
