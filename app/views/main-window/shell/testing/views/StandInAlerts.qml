import QtQuick
import Pelk.Tray

// A stand-in for the window's alerts (WindowAlerts) with its members, for tests and pictures: each
// line given outright, the disk room and the extension through stand-ins of their models, the
// card's question as its fields, and every press recorded in `calls`.
QtObject {
    id: alerts
    property bool shown: false
    // A drive's reach as TrayValues.reachLine takes it; none: {}.
    property var reachFields: ({})
    readonly property var reach: TrayValues.reachLine(reachFields)
    property bool sessionEnded: false
    property string refusal: ""
    property string agents: ""
    property string roomMessage: ""
    property bool savesPaused: false
    property bool extensionOff: false
    property bool asking: false
    property var confirm: ({})
    property string typed: ""
    property var calls: []

    readonly property QtObject cache: QtObject {
        readonly property string roomMessage: alerts.roomMessage
        readonly property bool savesPaused: alerts.savesPaused
    }
    readonly property QtObject finder: QtObject {
        readonly property int status: alerts.extensionOff ? 2 : 1
        readonly property var noticeLines: alerts.extensionOff
            ? ["Turn on PELK DRIVE in Settings to get its right-click menu and badges in Files.",
               "Don't see PELK DRIVE there? Quit PELK DRIVE and open it from your Applications folder."] : []
        function pressSettings() { alerts.calls = alerts.calls.concat(["turnOn"]) }
    }

    function signInAgain() { calls = calls.concat(["signInAgain"]) }
    function dismissRefusal() { calls = calls.concat(["dismissRefusal"]) }
    function answer(choice) { calls = calls.concat(["answer " + choice]) }
    function freeUpSpace() { calls = calls.concat(["freeUpSpace"]) }
}
