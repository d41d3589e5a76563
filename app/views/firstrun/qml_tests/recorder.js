// What the cards ask the first-run controller, in order: each call as [action, arguments...].
.pragma library

var actionNames = ["signIn", "continueAs", "differentAccount", "requestAccess", "differentEmail", "closeNotInvited",
                   "cancel", "checkNow", "recoveryKit", "carryOn", "choose", "next", "back", "rename", "setUp",
                   "stopWaiting", "pick", "useDisk", "useOfflineFiles", "openFinder", "showAround", "makeDrive",
                   "contact"]

function record(act) {
    var calls = []
    actionNames.forEach(function(name) {
        act[name].connect(function() {
            calls.push([name].concat(Array.prototype.slice.call(arguments)))
        })
    })
    return calls
}

// The shown items under `root` whose accessible name (as `nameOf` reads it: a library cannot
// read attached properties) is `name`, depth first.
function named(root, name, nameOf) {
    var found = []
    function walk(item) {
        if (!item || !item.visible) return
        if (nameOf(item) === name) found.push(item)
        for (var i = 0; i < item.children.length; ++i) walk(item.children[i])
    }
    walk(root)
    return found
}

// The items of a list property (children, data) as an array.
function items(list) {
    var out = []
    for (var i = 0; i < list.length; ++i) out.push(list[i])
    return out
}

function byObjectName(root, name) {
    if (!root) return null
    if (root.objectName === name) return root
    for (var i = 0; i < root.children.length; ++i) {
        var f = byObjectName(root.children[i], name)
        if (f) return f
    }
    return null
}

// The titles of the shown keys (primary and quiet) of a card, in order.
function keyTitles(card, nameOf) {
    var keys = byObjectName(card, "keysSlot")
    var titles = []
    function walk(item) {
        if (!item || !item.visible) return
        if (item.hasOwnProperty("prominent") || item.hasOwnProperty("busy")) {
            titles.push(nameOf(item))
            return
        }
        for (var i = 0; i < item.children.length; ++i) walk(item.children[i])
    }
    walk(keys)
    return titles
}
