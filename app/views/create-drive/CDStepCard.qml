import QtQuick
import Pelk.Design
import Pelk.FirstRun

// The card for the phase: not allowed (its sentence and a Close key), loading (a busy key), or the
// step card: the rail, the page of the draft's step (a new page fades in on the quick motion), the
// keys of the step and phase, the Back key and the footnote. Escape closes the sheet on every card.
Item {
    id: card
    property var view: ({})
    property QtObject journey: null
    readonly property string phase: view.phase ? view.phase.kind : "loading"
    readonly property bool motionOff: Environment.reduceMotion || Environment.motionStill
    implicitHeight: shown.implicitHeight

    function close() { if (card.journey) card.journey.close() }

    readonly property Item shown: phase === "notAllowed" ? notAllowed : phase === "loading" ? loading : stepCard

    FRCard {
        id: notAllowed
        objectName: "notAllowedCard"
        width: card.width
        visible: card.shown === notAllowed
        escapeAction: visible ? card.close : null
        FRHeading { width: parent.width; title: "Only the Owner and Admins make drives"; lead: card.view.phase.text }
        keys: FRKeys {
            FRKey { objectName: "closeKey"; text: "Close"; isDefault: notAllowed.visible; onClicked: card.close() }
        }
    }
    FRCard {
        id: loading
        objectName: "loadingCard"
        width: card.width
        visible: card.shown === loading
        escapeAction: visible ? card.close : null
        FRHeading { width: parent.width; title: "New drive"; lead: "Getting your team ready." }
        keys: FRKeys { FRBusyKey { title: "Getting your team" } }
    }
    FRCard {
        id: stepCard
        objectName: "stepCard"
        width: card.width
        visible: card.shown === stepCard
        readonly property var keys_: card.view.keys || ({})
        footnote: card.view.footnote || ""
        back: function() { if (card.journey) card.journey.goBack() }
        backOff: !keys_.backEnabled
        escapeAction: visible ? card.close : null

        CDSteps {
            objectName: "rail"
            width: parent.width
            rail: card.view.rail || []
            bottomPadding: 8
            onGo: step => { if (card.journey) card.journey.go(step) }
        }
        Loader {
            id: page
            objectName: "page"
            width: parent.width
            readonly property string step: card.view.step || "name"
            sourceComponent: step === "colour" ? colourPage : step === "access" ? accessPage
                           : step === "review" ? reviewPage : namePage
            onStepChanged: if (!card.motionOff) fadeIn.restart()
            NumberAnimation {
                id: fadeIn
                target: page
                property: "opacity"
                from: 0
                to: 1
                duration: CDMotion.quick
                easing.type: Easing.BezierSpline
                easing.bezierCurve: CDMotion.quickCurve
            }
        }
        keys: FRKeys {
            FRBusyKey {
                objectName: "busyKey"
                visible: stepCard.keys_.primary === "busy"
                title: stepCard.keys_.primaryTitle || ""
            }
            FRKey {
                objectName: "primaryKey"
                visible: stepCard.keys_.primary !== "busy" && stepCard.keys_.primary !== "none"
                text: stepCard.keys_.primaryTitle || ""
                enabled: stepCard.keys_.primaryEnabled === true
                isDefault: stepCard.visible && card.view.step !== "name"
                onClicked: if (card.journey) card.journey.primary()
            }
            quiet: [
                FRQuiet {
                    objectName: "quietKey"
                    visible: stepCard.keys_.quiet !== undefined && stepCard.keys_.quiet !== "none"
                    title: stepCard.keys_.quietTitle || ""
                    onRun: if (card.journey) card.journey.quiet()
                }
            ]
        }
    }

    Component { id: namePage; CDNamePage { view: card.view; journey: card.journey } }
    Component { id: colourPage; CDColourPage { view: card.view; journey: card.journey } }
    Component { id: accessPage; CDAccessPage { view: card.view; journey: card.journey } }
    Component { id: reviewPage; CDReviewPage { view: card.view; journey: card.journey } }
}
