import QtQuick
import Pelk.CreateDrive

// The new-drive sheet as the window shows it: the journey's own state over the window's live
// controller (`live`, made afresh each time the window starts making a drive, so a reopened sheet
// starts a new draft), and the view of the journey.
CreateDriveView {
    id: host
    property QtObject live: null
    CreateDriveJourney { id: journeyState; live: host.live }
    journey: journeyState
    view: journeyState.view
}
