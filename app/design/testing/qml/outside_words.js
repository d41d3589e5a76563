// For the Qt Quick tests of views that show words from outside the program (names, addresses, the
// names of drives and files): `hostile(tag)` is such a word that rich text would draw as a red bold
// "X", struck text and a made-up "(Owner)", and that would fetch `pixel(tag)`; `fault(root, words)`
// says how the view under root fails to show `words` as they are, or "" when it shows them verbatim.
.pragma library
.import QtQuick as QQ

function pixel(tag) {
    return "http://127.0.0.1:9/" + tag.replace(/[^A-Za-z0-9]/g, "-") + ".png"
}

function hostile(tag) {
    return "<font color=\"#ff0000\"><b>X</b></font><s>struck</s> <i>(Owner)</i><img src=\"" + pixel(tag) + "\">"
}

// Every text item under root (root included) whose text holds `words`.
function showing(root, words) {
    const found = []
    const walk = function(item) {
        if (item.textFormat !== undefined && typeof item.text === "string" && item.text.indexOf(words) >= 0)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i) walk(item.children[i])
    }
    walk(root)
    return found
}

// `exact`: some text item shows `words` alone, not only within a sentence. A plain text's natural
// width is its words' own; laid out as markup, the tags take no room and the rest is styled.
function fault(root, words, exact) {
    const texts = showing(root, words)
    if (texts.length === 0) return "no text shows " + words
    if (exact && !texts.some(function(t) { return t.text === words })) return "no text shows " + words + " alone"
    const metrics = Qt.createQmlObject("import QtQuick; TextMetrics {}", root)
    try {
        for (const t of texts) {
            const which = (t.objectName || String(t)) + " (" + t.text + ")"
            if (t.textFormat !== QQ.Text.PlainText) return which + " is laid out with format " + t.textFormat
            metrics.font = t.font
            metrics.text = t.text
            if (t.text.indexOf("\n") < 0 && Math.abs(t.implicitWidth - metrics.advanceWidth) > 1.5)
                return which + " is " + t.implicitWidth + " wide, its words " + metrics.advanceWidth
        }
    } finally {
        metrics.destroy()
    }
    return ""
}
