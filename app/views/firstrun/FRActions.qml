import QtQuick

// Every key of the first-run cards reaches the first-run controller through one of these signals;
// the controller gives each its meaning. The cards never act on their own.
QtObject {
    signal signIn()
    signal continueAs(string email)
    signal differentAccount()
    signal requestAccess()
    signal differentEmail()
    signal closeNotInvited()
    signal cancel()
    signal checkNow()
    signal recoveryKit()
    signal carryOn()
    signal choose(int kind)
    signal next()
    signal back()
    signal rename(string name)
    signal setUp()
    signal stopWaiting()
    signal pick(string disk)
    signal useDisk()
    signal useOfflineFiles(bool use)
    signal openFinder()
    signal showAround()
    signal makeDrive()
    signal contact()
}
