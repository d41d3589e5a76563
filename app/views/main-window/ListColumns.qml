import QtQml

// Which of a list's columns fit a row `width` wide, the same answer for ListHeader and every
// ItemRow so each label keeps standing over its cells. The columns keep their widths (picture 64
// with `frames`, else 32; kind 144, size 80, modified 144, state 144; spacing 16, insets 8 and 16);
// when they leave the name less than `nameMinimum`, the later ones give way first: the state
// column narrows to its 20-wide mark (the status line goes), then modified goes, then size, then
// kind. A name thus always keeps room to be read, even at the window's smallest size with the
// inspector open.
QtObject {
    property real width: 0
    property bool frames: false
    // As wide as the narrowest text column: a name gets at least what a kind gets.
    readonly property real nameMinimum: 144

    readonly property real inner: width - 8 - 16 - (frames ? 64 : 32) - 16
    // Each fixed column with the spacing before it.
    readonly property real nameFull: inner - (144 + 16) - (80 + 16) - (144 + 16) - (144 + 16)
    readonly property bool stateFull: nameFull >= nameMinimum
    readonly property real nameNarrowState: nameFull + 144 - 20
    readonly property bool modified: stateFull || nameNarrowState >= nameMinimum
    readonly property bool size: modified || nameNarrowState + 144 + 16 >= nameMinimum
    readonly property bool kind: size || nameNarrowState + 144 + 16 + 80 + 16 >= nameMinimum
    readonly property real stateWidth: stateFull ? 144 : 20
}
