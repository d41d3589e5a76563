import QtQuick

// A window's view that makes an object JavaScript owns, as the main window's views make the values
// they read, and hands it to the test's `tracker`.
Item {
    id: view
    required property QtObject tracker
    property QtObject made: maker.createObject(null)

    Component {
        id: maker
        QtObject {}
    }
    Component.onCompleted: view.tracker.keep(view.made)
}
