import QtQuick
import Pelk.Account

// Stands in for the account model in the pictures of the account views: the properties they read,
// set by each picture, and actions that do nothing.
QtObject {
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

    function chooseKind(kind) {}
    function continueRegistration() {}
    function backToKind() {}
    function setOrganizationName(name) {}
    function setUp() {}
    function stopWaiting() {}
    function cancelSignIn() {}
}
