import QtQuick
import Pelk.Design

// The greeting once this computer is approved: the Pitch drive landing, "You're in." and the
// organisation named as given, and "Continue" (Return). Escape does nothing here.
FRCard {
    id: approved
    property string org
    property url pitch
    property FRActions act: null

    hero: Component { FRHero { image: approved.pitch; celebrate: true } }

    FRHeading {
        title: "You're in."
        lead: "This device is approved for " + approved.org + ", and your drives are on their way."
    }

    keys: FRKeys {
        FRKey {
            objectName: "primaryKey"
            text: "Continue"
            onClicked: approved.act.carryOn()
        }
    }
}
