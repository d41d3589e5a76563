import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.CreateDrive
import "../testing/views/sheet.js" as Sheet

// The sheet's geometry from its numbers: the art's side, the stage's width and the landing's drop
// for three sizes, the 400-point step column 48 from the trailing edge, the colour grid of seven
// 40-point columns, the people picker at most 192 tall; and the keys, rows and lines each phase
// draws.
Item {
    id: stage
    Environment.motionStill: true
    width: 1200
    height: 800

    Component {
        id: sheet
        CreateDriveView {}
    }
    Item {
        id: moving
        Environment.motionStill: false
        Environment.reduceMotion: false
        width: 1200
        height: 800
    }

    // A journey whose landing changes its view at once, as the live journey does.
    Component {
        id: landingJourney
        QtObject {
            property var view: Sheet.make({ step: "review" })
            property bool landing: false
            property int begun: 0
            function beginLanding(motionOff) {
                ++begun
                landing = true
                const next = Sheet.make({ step: "review" })
                next.marker = "landing"
                view = next
            }
            function landed() {}
        }
    }
    Component {
        id: journeySheet
        CreateDriveView {
            id: bound
            property QtObject state: null
            journey: state
            view: state ? state.view : Sheet.make({ step: "name" })
        }
    }

    TestCase {
        name: "CreateDriveSheet"
        when: windowShown

        function find(item, name) { return findChild(item, name) }
        function make(w, h, draft) {
            const s = createTemporaryObject(sheet, stage, { width: w, height: h, view: Sheet.make(draft) })
            verify(s)
            return s
        }

        function test_geometry_data() {
            return [
                { tag: "1200x800", w: 1200, h: 800, side: 320, stage: 752, dropX: -324, dropY: 2 * 44 - 240 },
                { tag: "900x600", w: 900, h: 600, side: 240, stage: 452, dropX: -174, dropY: 2 * 44 + 112 + 12 - 268 },
                { tag: "narrow", w: 480, h: 600, side: 240, stage: 48, dropX: 52 - (480 - 496 + 48) * 0.5, dropY: 2 * 44 + 112 + 12 - 268 },
            ]
        }
        function test_geometry(data) {
            const s = make(data.w, data.h, {})
            compare(s.side, data.side)
            compare(s.stageWidth, data.stage)
            compare(s.drop.x, data.dropX)
            compare(s.drop.y, data.dropY)
            const art = find(s, "artSquare")
            compare(art.width, data.side)
            compare(find(s, "stage").width, data.stage)
            const column = find(s, "stepColumn")
            compare(column.width, 400)
            compare(column.x + column.width, data.w - 48)
            compare(column.y, 104)
            verify(column.height <= data.h - 104 - 80)
        }

        function test_aTallCardScrollsAndAShortOneDoesNot() {
            const tall = make(1200, 420, { step: "review", who: "onlyAdded" })
            verify(find(tall, "stepColumn").interactive, "a card taller than 420 - 184 scrolls")
            const roomy = make(1200, 1400, { step: "name" })
            verify(!find(roomy, "stepColumn").interactive)
        }

        // A step that takes more room than the one before grows the card with it: the name card
        // turned into the review, with motion as a person has it, shows the review whole.
        function test_theCardFollowsItsStepAsItChanges() {
            const s = createTemporaryObject(sheet, moving, { width: 1200, height: 1400, view: Sheet.make({ step: "name" }) })
            verify(s)
            const column = find(s, "stepColumn")
            const card = find(s, "stepCard")
            waitForRendering(Frame.asked(s))
            const named = column.height
            s.view = Sheet.make({ step: "review", who: "onlyAdded", picked: ["id_bo"], level: "view" })
            tryVerify(function() { return column.height === card.implicitHeight && column.height > named }, 5000,
                      "the column is " + column.height + " for a card of " + card.implicitHeight + ", the name's " + named)
            verify(!column.interactive)
        }

        // The made drive listed, the sheet starts its landing, and the view the landing brings is
        // the one it draws: the landing is begun after the view's change has been taken in, not
        // inside it, where the new view would be dropped as a binding loop.
        function test_theLandingBeginsOnceAndItsViewIsTaken() {
            failOnWarning(/Binding loop/)
            const journey = createTemporaryObject(landingJourney, stage)
            const s = createTemporaryObject(journeySheet, stage, { width: 1200, height: 800, state: journey })
            verify(s)
            const listed = Sheet.make({ step: "review" })
            listed.landsNow = true
            journey.view = listed
            tryVerify(function() { return journey.begun === 1 })
            tryVerify(function() { return s.view.marker === "landing" }, 2000, "the landing's view is drawn")
            compare(journey.begun, 1)
        }

        function test_theColourGrid() {
            const s = make(1200, 800, { step: "colour", colour: "Pitch" })
            const grid = find(s, "swatches")
            compare(grid.columns, 7)
            compare(grid.columnSpacing, 8)
            const swatch = find(s, "swatch_ember")
            compare(swatch.width, 40)
            compare(swatch.height, 40)
            verify(find(s, "swatch_pitch").selected, "a new draft's Pitch is the palette's pitch")
            verify(!swatch.selected)
            compare(find(s, "colourLabel").text, "Pitch")
            // Each swatch's tip and spoken name are the colour's words, not its identifier.
            for (const [name, label] of [["burntcopper", "burnt copper"], ["ember", "ember"]]) {
                const named = find(s, "swatch_" + name)
                compare(named.label, label)
                compare(named.Accessible.name, label)
                compare(find(named, "tip").text, label)
            }
        }

        function test_thePickerIsAtMost192Tall() {
            const s = make(1200, 2000, { step: "access", who: "onlyAdded", picked: ["id_bo"] })
            const people = find(s, "people")
            verify(people.visible)
            verify(people.height <= 192)
            compare(find(s, "sentence").text, "Open, save, rename and delete files")
            verify(find(s, "person_id_bo").selected)
            verify(!find(s, "person_id_cy").selected)
        }

        function test_keysPerPhase_data() {
            return [
                { tag: "name", draft: { step: "name" }, primary: "Continue", busy: false, quiet: "" },
                { tag: "review", draft: { step: "review" }, primary: "Create drive", busy: false, quiet: "" },
                { tag: "creating", draft: { step: "review", phase: { kind: "creating", text: "", listed: false } },
                  primary: "", busy: true, quiet: "" },
                { tag: "waiting", draft: { step: "review", phase: { kind: "waiting", text: "Offline.", listed: false } },
                  primary: "", busy: true, quiet: "Stop waiting" },
                { tag: "failed", draft: { step: "review", phase: { kind: "failed", text: "No.", listed: false } },
                  primary: "Try again", busy: false, quiet: "Change the name" },
                { tag: "made", draft: { step: "review", phase: { kind: "created", text: "", listed: false } },
                  primary: "", busy: false, quiet: "Close" },
            ]
        }
        function test_keysPerPhase(data) {
            const s = make(1200, 1400, data.draft)
            const primary = find(s, "primaryKey")
            compare(primary.visible, data.primary !== "")
            if (data.primary !== "") compare(primary.text, data.primary)
            compare(find(s, "busyKey").visible, data.busy)
            const quiet = find(s, "quietKey")
            compare(quiet.visible, data.quiet !== "")
            if (data.quiet !== "") compare(quiet.title, data.quiet)
        }

        function test_theCardsOfTheirOwn() {
            const denied = make(1200, 800, { phase: { kind: "notAllowed", text: "Ask an Owner or Admin of Team to make one for you.", listed: false } })
            verify(find(denied, "notAllowedCard").visible)
            verify(!find(denied, "stepCard").visible)
            compare(find(denied, "caption").opacity, 0, "the caption hides while the art stays")
            const loading = make(1200, 800, { phase: { kind: "loading", text: "", listed: false } })
            verify(find(loading, "loadingCard").visible)
        }

        function test_busyArtIsDimmedAtOnceWithoutASheenWhileStill() {
            const s = make(1200, 800, { step: "review", phase: { kind: "creating", text: "", listed: false } })
            const art = find(s, "artSquare")
            compare(art.scale, 0.96)
            compare(art.opacity, 0.86)
            verify(!find(s, "sheen").visible, "no sheen while motion is still")
        }

        function test_withMotionTheSheenSweepsAndANewColourTurnsIn() {
            const s = createTemporaryObject(sheet, moving, { width: 1200, height: 800,
                view: Sheet.make({ step: "review", phase: { kind: "creating", text: "", listed: false } }) })
            verify(find(s, "sheen").visible)
            const sweep = findChild(find(s, "sheen"), "sweep")
            compare(sweep.duration, 1800)
            verify(sweep.running)
            s.view = Sheet.make({ step: "colour", colour: "sage" })
            verify(find(s, "leaving").visible, "the old art turns away")
            tryVerify(() => !find(s, "leaving").visible, 3000, "and is gone once the new one has turned in")
            compare(find(s, "art").degrees, 0)
        }

        function test_stillAColourIsSimplyReplaced() {
            const s = make(1200, 800, { step: "colour" })
            s.view = Sheet.make({ step: "colour", colour: "sage" })
            verify(!find(s, "leaving").visible)
            compare(find(s, "stage").shownColour, "sage")
        }

        function test_theReviewRows() {
            const s = make(1200, 1400, { step: "review", who: "onlyAdded", picked: ["id_bo", "id_gil"] })
            verify(find(s, "row_People"))
            compare(find(s, "row_People").value, "Bo Lind and 1 more, at Can edit")
            compare(find(s, "row_On this device").change, "")
            verify(find(s, "row_On this device").last)
            const everyone = make(1200, 1400, { step: "review" })
            verify(!find(everyone, "row_People"), "no People row for everyone")
        }
    }
}
