import QtQuick
import Pelk.Design
import Pelk.MainWindow

// The left half of the window's top bar, 32 high: the workspace pill and, 16 further on, where the
// person is. The pill (radius 8, drawn selected while the list is `open`) shows the workspace's
// mark (24, cobalt) and name, or "PELK DRIVE" when no workspace is known, with an up-down chevron;
// pressing it raises toggleWorkspaces and a right click offers `pillMenu`. Where the person is,
// the first that applies: the `place`'s title alone; the drive's crumb, a chevron, the
// `drivePlace` and the drive's menu button; the drive's crumb and a crumb button for each folder
// of the trail but the last, which is plain text (the drive's name is plain at its top folder),
// then, for a drive shared with the person, "Shared by …" with a Guest tag, and the menu button;
// or nothing without a drive. A crumb raises `crumb` with its position in the trail, -1 for the
// drive, and offers the same in its menu. Given less width than it needs, the line is cut in its
// middle as one: the folders between the drive and the one shown give way to "…" before any text
// is cut. The bar keeps no state: what it shows comes from the shell.
//
// `page` is { drive: { id, name, sharedBy } or null, trail: [{ id, name }] }; `workspace` is
// { name, role } or null.
Item {
    id: bar
    property var page: ({ drive: null, trail: [] })
    property var workspace: null
    property bool open: false
    property string place: ""
    property string drivePlace: ""
    property bool menuOpen: false
    property var pillMenu: []

    signal toggleWorkspaces()
    signal crumb(int position)
    signal menu()

    readonly property var drive: page && page.drive ? page.drive : null
    readonly property var trail: page && page.trail ? page.trail : []
    readonly property var palette_: Environment.palette
    readonly property font body: Tokens.textStyle("body")
    readonly property alias pill: pill
    readonly property alias location: location

    // What stands after the pill, in order: { kind: "title" | "crumb" | "chevron" | "shared" |
    // "menu", title, position }.
    readonly property var parts: {
        if (place !== "") return [{ kind: "title", title: place }]
        if (!drive) return []
        const parts = []
        if (drivePlace !== "") {
            parts.push({ kind: "crumb", title: drive.name, position: -1 }, { kind: "chevron" },
                       { kind: "title", title: drivePlace })
        } else if (trail.length === 0) {
            parts.push({ kind: "title", title: drive.name })
        } else {
            parts.push({ kind: "crumb", title: drive.name, position: -1 })
            for (let i = 0; i < trail.length; ++i) {
                parts.push({ kind: "chevron" })
                const shown = trail[i].shownName ?? trail[i].name
                parts.push(i === trail.length - 1 ? { kind: "title", title: shown }
                                                  : { kind: "crumb", title: shown, position: i })
            }
        }
        if (drivePlace === "" && drive.sharedBy !== undefined && drive.sharedBy !== null && drive.sharedBy !== "")
            parts.push({ kind: "shared", title: drive.sharedBy })
        parts.push({ kind: "menu" })
        return parts
    }
    // The room the location has; without a width of its own the bar takes what it needs.
    readonly property real room: width > 0 ? width - pill.width - 16 : Infinity

    // The width the bar takes with nothing cut, for a holder that sizes it to what it needs; a bar
    // given no width takes it, so it never cuts itself to a width its own cut made.
    readonly property real idealWidth: pill.width + (parts.length > 0 ? 16 + location.fullWidth : 0)
    implicitWidth: idealWidth
    implicitHeight: 32

    RowButton {
        id: pill
        objectName: "pill"
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        radius: 8
        selected: bar.open
        leftPadding: 4
        rightPadding: 8
        topPadding: 0
        bottomPadding: 0
        readonly property string name: bar.workspace ? bar.workspace.name : "PELK DRIVE"
        readonly property string help: bar.workspace ? "Workspaces on this device" : "Not signed in"
        Accessible.name: BarValues.pillAccessibleName(bar.workspace)
        HelpTip { objectName: "tip"; text: pill.help; shown: pill.hovered }
        onClicked: bar.toggleWorkspaces()

        contentItem: Row {
            spacing: 8
            WorkspaceMark {
                objectName: "mark"
                anchors.verticalCenter: parent.verticalCenter
                side: 24
                colour: Labels.driveColour("cobalt")
                name: pill.name
            }
            Text {
                objectName: "name"
                anchors.verticalCenter: parent.verticalCenter
                text: pill.name
                textFormat: Text.PlainText
                maximumLineCount: 1
                font.family: bar.body.family
                font.pixelSize: bar.body.pixelSize
                font.weight: Font.DemiBold
                color: bar.palette_.ink
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.up.chevron.down"
                font: Tokens.textStyle("caption")
                color: bar.palette_.ink3
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (point) => pillMenuView.popup(point.position.x, point.position.y)
        }
        EntryMenu {
            id: pillMenuView
            objectName: "pillMenu"
            entries: bar.pillMenu
        }
    }

    FontMetrics { id: crumbMetrics; font: bar.body }
    FontMetrics {
        id: titleMetrics
        font.family: bar.body.family
        font.pixelSize: bar.body.pixelSize
        font.weight: Font.Medium
    }

    Row {
        id: location
        objectName: "location"
        x: pill.width + 16
        height: 32
        spacing: 8
        visible: bar.parts.length > 0

        // A text's advance in `metrics`' font. A binding follows the properties it reads, not what
        // a call reads, so the font is read here: a bar made standing on a place measured its title
        // before its metrics had their font, kept that narrower width, and cut the title to it.
        function advanceIn(metrics, text) {
            void metrics.font
            return Math.ceil(metrics.advanceWidth(text))
        }
        // A part's width uncut: a text's from its font (so the plan never reads what it sizes), any
        // other part as drawn.
        function naturalOf(i) {
            const part = bar.parts[i]
            if (part.kind === "crumb") return advanceIn(crumbMetrics, part.title) + 8
            if (part.kind === "title") return advanceIn(titleMetrics, part.title)
            const loader = i < partRepeater.count ? partRepeater.itemAt(i) : null
            return loader && loader.item ? loader.item.width : 0
        }
        readonly property real gapWidth: advanceIn(crumbMetrics, "\u2026") + 8
        readonly property real fullWidth: {
            let w = Math.max(0, bar.parts.length - 1) * spacing
            for (let i = 0; i < bar.parts.length; ++i) w += naturalOf(i)
            return w
        }

        // The trail is cut as one line, in its middle: while it does not fit, the folders nearest
        // the middle give way, one at a time toward the longer side, to a single "…", so the drive
        // and the folder shown stay whole the longest. Only when no folder between them is left are
        // the remaining texts cut, the longest to one width (the widest that lets the whole fit;
        // none below 24), shorter ones whole.
        // `modes[i]` is "whole", "gap" (the "…" standing for the folders left out) or "hidden".
        readonly property var plan: {
            const count = partRepeater.count
            const n = bar.parts.length
            const widths = []
            for (let i = 0; i < n; ++i) widths.push(naturalOf(i))
            const modes = new Array(n).fill("whole")
            const widthOf = (i) => modes[i] === "hidden" ? 0 : modes[i] === "gap" ? gapWidth : widths[i]
            const span = (from, to) => {
                let w = 0
                let shown = 0
                for (let i = from; i < to; ++i) {
                    if (modes[i] === "hidden") continue
                    w += widthOf(i)
                    shown += 1
                }
                return w + Math.max(0, shown - 1) * spacing
            }
            const middle = []
            for (let i = 0; i < n; ++i) {
                if (bar.parts[i].kind === "crumb" && bar.parts[i].position >= 0) middle.push(i)
            }
            const leaveOut = (a, b) => {
                modes.fill("whole")
                modes[middle[a]] = "gap"
                for (let k = a + 1; k <= b; ++k) {
                    modes[middle[k]] = "hidden"
                    modes[middle[k] - 1] = "hidden"  // the chevron before it
                }
            }
            // A hair of slack, so a bar given exactly its ideal width is not cut by rounding.
            const room = bar.room + 0.5
            if (span(0, n) > room && middle.length > 0) {
                let a = Math.floor((middle.length - 1) / 2)
                let b = a
                leaveOut(a, b)
                while (span(0, n) > room && (a > 0 || b < middle.length - 1)) {
                    const head = span(0, middle[a])
                    const tail = span(middle[b] + 1, n)
                    if (b === middle.length - 1 || (a > 0 && head > tail)) a -= 1
                    else b += 1
                    leaveOut(a, b)
                }
            }
            // What stays whole whatever the room, then the even cut of the texts left.
            let fixed = 0
            let shown = 0
            const texts = []
            for (let i = 0; i < n; ++i) {
                if (modes[i] === "hidden") continue
                shown += 1
                const kind = bar.parts[i].kind
                if (modes[i] === "whole" && (kind === "crumb" || kind === "title")) texts.push(widths[i])
                else fixed += widthOf(i)
            }
            fixed += Math.max(0, shown - 1) * spacing
            texts.sort((x, y) => x - y)
            let cap = Infinity
            let left = room - fixed
            for (let i = 0; i < texts.length; ++i) {
                const even = left / (texts.length - i)
                if (texts[i] > even) {
                    cap = Math.max(24, Math.floor(even))
                    break
                }
                left -= texts[i]
            }
            return { modes: modes, cap: cap }
        }

        Repeater {
            id: partRepeater
            model: bar.parts
            Loader {
                required property var modelData
                required property int index
                readonly property string mode: location.plan.modes[index] || "whole"
                readonly property real allowed: location.plan.cap
                objectName: "part-" + index
                visible: mode !== "hidden"
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                sourceComponent: modelData.kind === "crumb" ? crumbPart
                               : modelData.kind === "title" ? titlePart
                               : modelData.kind === "chevron" ? chevronPart
                               : modelData.kind === "shared" ? sharedPart
                               : menuPart
            }
        }
    }

    Component {
        id: crumbPart
        RowButton {
            id: crumbButton
            readonly property var part: parent.modelData
            readonly property string kind: "crumb"
            readonly property string title: part.title
            // Standing for the folders the cut leaves out: "…", which goes to the first of them.
            readonly property bool gap: parent.mode === "gap"
            readonly property real naturalWidth: Math.ceil(label.implicitWidth) + 8
            objectName: gap ? "gap" : "crumb"
            width: gap ? location.gapWidth : Math.min(naturalWidth, parent.allowed)
            height: 24
            radius: 6
            leftPadding: 4
            rightPadding: 4
            topPadding: 0
            bottomPadding: 0
            Accessible.name: title
            HelpTip { objectName: "tip"; text: "Go to " + crumbButton.title; shown: crumbButton.hovered }
            onClicked: bar.crumb(part.position)
            contentItem: Text {
                id: label
                text: crumbButton.gap ? "\u2026" : crumbButton.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideMiddle
                verticalAlignment: Text.AlignVCenter
                font: bar.body
                color: bar.palette_.ink3
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => {
                    const position = crumbButton.part.position
                    crumbMenu.entries = BarValues.crumbMenu(crumbButton.title, function() { bar.crumb(position) })
                    crumbMenu.popup(point.position.x, point.position.y)
                }
            }
            EntryMenu {
                id: crumbMenu
                objectName: "crumbMenu"
            }
        }
    }
    Component {
        id: titlePart
        Text {
            readonly property string kind: "title"
            readonly property real naturalWidth: Math.ceil(implicitWidth)
            objectName: "title"
            width: Math.min(naturalWidth, parent.allowed)
            text: parent.modelData.title
            // Where the person is, the trail's last folder or the place, said as the crumbs are.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
            font.family: bar.body.family
            font.pixelSize: bar.body.pixelSize
            font.weight: Font.Medium
            color: bar.palette_.ink
        }
    }
    Component {
        id: chevronPart
        Symbol {
            readonly property string kind: "chevron"
            objectName: "chevron"
            name: "chevron.right"
            font: Tokens.textStyle("caption2")
            color: bar.palette_.ink3
            Accessible.ignored: true
        }
    }
    Component {
        id: sharedPart
        Row {
            id: shared
            readonly property string kind: "shared"
            readonly property string text: "Shared by " + parent.modelData.title
            objectName: "shared"
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: text + ", Guest"
            Text {
                objectName: "sharedBy"
                anchors.verticalCenter: parent.verticalCenter
                text: shared.text
                textFormat: Text.PlainText
                maximumLineCount: 1
                font: Tokens.textStyle("callout")
                color: bar.palette_.ink3
                Accessible.ignored: true
            }
            Tag {
                objectName: "guest"
                anchors.verticalCenter: parent.verticalCenter
                text: "Guest"
                Accessible.ignored: true
            }
        }
    }
    Component {
        id: menuPart
        GlyphButton {
            id: menuButton
            readonly property string kind: "menu"
            readonly property string driveName: bar.drive ? bar.drive.name : ""
            readonly property string help: "Links, Trash and settings for " + driveName
            objectName: "menuButton"
            filled: bar.menuOpen
            Accessible.name: driveName + " menu"
            Accessible.selectable: bar.menuOpen
            Accessible.selected: bar.menuOpen
            HelpTip { objectName: "tip"; text: menuButton.help; shown: menuButton.hovered }
            onClicked: bar.menu()
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: "ellipsis"
                    color: menuButton.glyphColour
                }
            }
        }
    }
}
