import QtQuick
import Pelk.CreateDrive
import "sheet.js" as Sheet

// A picture of the new-drive sheet at 1200 x 800 for the view Sheet.make gives of `draft`.
CreateDriveView {
    property var draft: ({})
    width: 1200
    height: 800
    view: Sheet.make(draft)
}
