import QtQuick

// A settings page's scrolling column (SettingsPageColumn) for one page: a new `identity` is a new
// page, which starts at its top.
SettingsPageColumn {
    property var identity
    onIdentityChanged: contentY = 0
}
