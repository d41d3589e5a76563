import QtQuick

// What the device pages' tests share: finding an item by its name below another, and where an
// item stands in a page's scrolled content.
QtObject {
    function named(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = named(children[i], name)
            if (found) return found
        }
        return null
    }
    function allNamed(item, prefix, into) {
        if (!item) return into
        if (item.objectName.startsWith(prefix) && item.visible) into.push(item)
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) allNamed(children[i], prefix, into)
        return into
    }
    function yIn(page, item) { return item.mapToItem(page.contentItem, 0, 0).y }
}
