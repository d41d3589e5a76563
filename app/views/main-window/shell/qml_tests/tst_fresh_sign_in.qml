import QtQuick
import QtTest
import "../../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.MainWindow
import Pelk.MainWindow.Shell
import Pelk.MainWindow.Shell.Testing

// The window's root with the fresh sign-in's question over everything, headless under reduce
// motion, over the real FreshSignIn (`freshSignIn`, asked through `freshAsker`): nothing floats
// until a caller asks; then the sheet stands centred over the shell with the caller's title, and
// leaves once the question ends (Cancel), its caller answered; a window without a fresh sign-in
// floats none.
TestCase {
    id: test
    name: "FreshSignInOverTheWindow"
    width: 1280
    height: 800
    visible: true
    when: windowShown

    Component {
        id: rootOf
        MainWindowRoot {
            id: r
            property QtObject fresh: freshSignIn
            width: 1280
            height: 800
            Environment.reduceMotion: true
            RecordingShellActions { id: recorder }
            ScriptedSheets { id: scripted }
            view: QtObject {
                readonly property bool showsFirstRun: false
                readonly property QtObject previews: null
                readonly property QtObject player: null
                readonly property QtObject alerts: null
                readonly property QtObject freshSignIn: r.fresh
                readonly property MainWindowShell shell: MainWindowShell {
                    state: MainWindowState {}
                    actions: recorder.make(true)
                    page: ({ drive: { id: "d1", name: "Studio", colour: "cobalt", mounted: true }, trail: [],
                             phase: "loaded", items: [], sentence: "", picked: "list" })
                    drives: [{ id: "d1", name: "Studio", colour: "cobalt", mounted: true }]
                    workspace: ({ id: "w1", name: "Atlas", email: "ana@atlas.example", role: "owner" })
                    accountName: "Ana Ruiz"
                }
                readonly property QtObject places: null
                readonly property QtObject sheets: scripted.sheets
                readonly property string chooseCopyTitle: ""
                signal chooseCopyAsked()
                signal chooseCopyFolderAsked()
                function appeared() {}
                function disappeared() {}
                function firstRunSignIn() {}
                function copyChosen(urls) {}
                function chooseCopyCancelled() {}
            }
        }
    }

    function test_the_question_floats_over_the_window_while_it_is_open() {
        const r = createTemporaryObject(rootOf, test)
        waitForRendering(Frame.asked(r))
        const overlay = findChild(r, "freshSignInOverlay")
        verify(overlay)
        compare(overlay.visible, false)
        verify(findChild(r, "shell").visible)

        const before = freshAsker.answers
        freshAsker.ask("Sign in again to make Bo an Admin")
        tryCompare(overlay, "visible", true)
        const sheet = findChild(r, "freshSignInSheet")
        compare(findChild(sheet, "freshSignInTitle").text, "Sign in again to make Bo an Admin")
        const centre = sheet.mapToItem(r, sheet.width / 2, sheet.height / 2)
        compare([Math.round(centre.x), Math.round(centre.y)], [640, 400])
        verify(overlay.z > findChild(r, "shellSlot").z, "over the shell")

        mouseClick(findChild(sheet, "freshSignInCancel"))
        compare(freshAsker.answers, before + 1)
        tryCompare(overlay, "visible", false)
    }

    function test_a_window_without_a_fresh_sign_in_floats_none() {
        const r = createTemporaryObject(rootOf, test, { fresh: null })
        waitForRendering(Frame.asked(r))
        compare(findChild(r, "freshSignInOverlay").visible, false)
    }
}
