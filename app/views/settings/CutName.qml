import QtQuick
import Pelk.Design

// A name that may be longer than its room: one line, cut in the middle so its start and its end
// (a file's kind, a copy's number) both show, with the whole name as what a screen reader reads
// and, while it is cut, as its tooltip: a name shown whole needs no tip over the row below it.
Text {
    id: name
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideMiddle
    color: Environment.palette.ink
    font: Tokens.textStyle("body")
    Accessible.role: Accessible.StaticText
    Accessible.name: name.text
    HoverHandler { id: hover }
    HelpTip { objectName: "cutNameTip"; text: name.text; shown: hover.hovered && name.truncated }
}
