import QtQuick
import Pelk.Design
import Pelk.Mounting
import Pelk.Tray

// Stands in for the tray's content in the pictures of the whole tray: the properties MenuContent
// reads, each picture setting its own, and buttons that only note their press in `called`. `drives` are {name, colour,
// state, line}; `places` are {path, isFolder, at}.
QtObject {
    id: content
    property string tab: "activity"
    property var account: TrayValues.account({ status: "Not signed in" })
    property bool canSignOut: false
    property bool signedOut: false
    property string searchHelp: "Search your drives (Ctrl+Shift+Space)"
    // The update banner's surface (an offer model's visible surface map); offered unless none.
    property var update: ({ kind: "none" })
    readonly property bool updateOffered: update.kind !== "none"
    property bool sessionEnded: false
    property string reachAlert: ""
    property string recovery: ""
    property int closedDrives: 0
    property QtObject recover: null
    property var counts: ({ trash: 0 })
    property var drives: []
    property string drivesNote: "Drives your workspace shares with you show up here."
    property var places: []
    readonly property bool recentSection: places.length > 0
    readonly property var recentRows: places.filter(function(p) { return p.isFolder }).slice(0, 4).map(function(p, i) {
        return { path: p.path, isFolder: p.isFolder, at: p.at, index: drives.length + i }
    })
    readonly property var driveRows: drives.map(function(d) {
        return { drive: { id: d.name, name: d.name, image: DriveColours.source(d.colour),
                          ghostDark: "qrc:/pelk-tray/DriveUnmountedDark.svg", ghostLight: "qrc:/pelk-tray/DriveUnmountedLight.svg",
                          state: d.state, line: d.line },
                 open: function() {}, openInFinder: function() {}, settings: function() {}, mount: function() {},
                 eject: function() {} }
    })
    // The Trash: items {fileID, path, size, deletedAt, actor, busy}, listed by the trash tab's rule.
    property var trashItems: []
    property bool trashMore: false
    readonly property var trashList: TrayValues.trashList(trashItems.length, trashMore)
    readonly property var trashRows: trashItems.slice(0, trashList.shown).map(function(t) {
        return { row: TrayValues.trashItem(t), busy: t.busy === true }
    })
    property string trashKept: "Kept for 30 days"
    readonly property string trashFooter: trashList.footer
    property string trashNote: "Files deleted from a drive stay here for 30 days."
    property string trashLanded: ""
    property var trashRefused: []
    property string waitingLine: ""
    property bool waitingOutage: false
    property QtObject activity: QtObject {
        property var rows: []
        property var elsewhere: []
        property var openElsewhere: TrayValues.presence({})
        property string note: "Nothing uploading or downloading"
        property string waitingLine: content.waitingLine
        property bool waitingOutage: content.waitingOutage
        function act(row, action) {}
    }
    property string roomMessage: ""
    property QtObject cache: QtObject {
        property string roomMessage: content.roomMessage
        property bool savesPaused: false
    }
    property QtObject finder: QtObject {
        property int status: 1
        property var noticeLines: []
        function pressSettings() {}
    }
    property QtObject safeguards: QtObject {
        property string panelKind: ""
        property string alternateVerb: ""
        property bool asksForName: false
        property string confirmWords: ""
        property string cost: ""
        property string expectedName: ""
        property string refusal: ""
        property string title: ""
        property string typed: ""
        function confirm(alternate) {}
        function cancel() {}
    }
    property QtObject accountModel: QtObject {
        property int phase: 0
        property string notInvitedLine: ""
        property string lastAccount: ""
        property var waitingCard: ({})
        property string note: ""
        property string offline: ""
        property bool working: false
        property string checking: ""
        property bool ranOut: false
        function signIn(hint) {}
        function refreshOrgs() {}
        function cancelSignIn() {}
        function requestAccess() {}
    }

    // The buttons pressed, by name, in order.
    property var called: []
    function record(name) { called = called.concat([name]) }
    function search() { record("search") }
    function accountSettings() { record("accountSettings") }
    function settings() { record("settings") }
    function signOut() { record("signOut") }
    function quit() { record("quit") }
    function signIn() { record("signIn") }
    function openRecovery() { record("openRecovery") }
    function closeRecovery() { record("closeRecovery") }
    function freeUpSpace() { record("freeUpSpace") }
    function showWhatsNew() { record("showWhatsNew") }
    function openRecent(path) { record("openRecent " + path) }
    function restore(fileID) { record("restore " + fileID) }
}
