import QtQuick
import Pelk.Account

// Stands in for the account model in the pictures of the account views: the properties they read,
// set by each picture, and actions that do nothing. A code matches a waiting device when it reads
// as `matchingCode`; six other characters give the wrong-code line.
QtObject {
    property int phase: AccountModel.SignedOut
    property bool hasDraft: true
    property int draftKind: AccountModel.NoKind
    property string draftName: ""
    property bool draftNaming: false
    property int sent: AccountModel.NotSent
    property string nameRefusalLine: ""
    property string setUpButtonTitle: "Set up PELK DRIVE"
    property bool working: false
    property string offline: ""
    property string note: ""
    property string lastAccount: ""
    property string notInvitedLine: ""
    property string checking: ""
    property bool ranOut: false
    property var waitingCard: ({})
    property bool pendingKnown: true
    property ListModel pendingDevices: ListModel {}
    property var shownResults: []
    property string matchingCode: "7K2Q9D"

    function typedCode(code) { return code.replace(/[\s-]/g, "").toUpperCase() }
    function codeMatches(id, code) { return typedCode(code) === matchingCode }
    function codeMismatchLine(id, code) {
        if (typedCode(code).length < 6 || codeMatches(id, code)) return ""
        for (let i = 0; i < pendingDevices.count; ++i) {
            const device = pendingDevices.get(i)
            if (device.deviceId === id) return "That isn't the code on " + device.name + ". Type the six characters it shows."
        }
        return ""
    }

    function chooseKind(kind) {}
    function continueRegistration() {}
    function backToKind() {}
    function setOrganizationName(name) {}
    function setUp() {}
    function stopWaiting() {}
    function cancelSignIn() {}
    function refreshOrgs() {}
    function signIn(hint) {}
    function checkNow() {}
    function useDifferentAccount() {}
    function requestAccess() {}
    function useDifferentEmail() {}
    function forgetNotInvited() {}
    function refreshPending(quiet) {}
    function approveDevice(id, code) {}
    function declineDevice(id) {}
    function dismissResult(id) {}
}
