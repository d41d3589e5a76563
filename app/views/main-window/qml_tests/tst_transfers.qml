import QtQuick
import QtTest
import Pelk.Design
import Pelk.MainWindow
import Pelk.Tray

// The transfers pill and tray from rows as tables: which groups the pill shows with their marks and
// counts, the attention words, the percentage cut toward zero and none without bytes, the leading
// insets, nothing drawn without rows; its press and tooltip; the tray's width, its list's height
// limit, its count line, and Escape and the close key.
Item {
    id: root
    width: 900
    height: 700

    Component {
        id: pillOf
        TransfersPill {
            property int opens: 0
            onOpen: opens++
        }
    }
    Component {
        id: trayOf
        TransfersTray {
            property int closes: 0
            property var acted: []
            property var cleared: []
            onClose: closes++
            onAct: (row, action) => acted = acted.concat([action])
            onClearNeverLanded: (choice) => cleared = cleared.concat([choice])
        }
    }

    TestCase {
        name: "Transfers"
        when: windowShown

        function up(id, size, owed) {
            return TrayValues.transfer({ drive: "Studio", fileID: id, size: size, local: size, owed: owed, flags: 0x10, path: "/up" + id })
        }
        function down(id, size, local) {
            return TrayValues.transfer({ drive: "Studio", fileID: id, size: size, local: local, path: "/down" + id })
        }
        // A download halted for room: it needs the person.
        function halted(id) {
            return TrayValues.transfer({ drive: "Studio", fileID: id, size: 100, local: 0, flags: 0x20, stop: 3, path: "/full" + id })
        }
        // A copy kept of a save that never reached the drive: only the person clears it.
        function neverLanded(id) {
            return TrayValues.transfer({ drive: "Studio", fileID: id, size: 100, local: 100, path: "/kept" + id,
                                         landing: { state: "unlanded", prepared: 100, why: "/r/recovery/1-k" + id + "-0.part" } })
        }
        function make(component, props) {
            const made = createTemporaryObject(component, root, props)
            verify(made)
            return made
        }
        function part(view, name) {
            const found = findChild(view, name)
            verify(found, name)
            return found
        }

        function test_the_pill_sums_the_rows_up_data() {
            return [
                { tag: "an upload and a download", rows: [up(1, 100, 50), down(2, 300, 150)], uploads: "1", downloads: "1",
                  attention: "", percent: "50%", downLead: 12 },
                { tag: "one needs you", rows: [halted(1)], uploads: "", downloads: "", attention: "1 needs you", percent: "0%",
                  attentionLead: 0 },
                { tag: "three need you after uploads", rows: [up(1, 100, 0.5 * 100), halted(2), halted(3), halted(4)],
                  uploads: "1", downloads: "", attention: "3 need you", percent: "12%", attentionLead: 12 },
                { tag: "999 of 1000 bytes", rows: [down(1, 1000, 999)], uploads: "", downloads: "1", attention: "", percent: "99%",
                  downLead: 0 },
                { tag: "sizes of 0", rows: [up(1, 0, 5), down(2, 0, 0)], uploads: "1", downloads: "1", attention: "", percent: "",
                  upFraction: 1, downFraction: 1, downLead: 12 },
            ]
        }
        function test_the_pill_sums_the_rows_up(data) {
            const pill = make(pillOf, { rows: data.rows })
            compare(pill.height, 40)
            const uploads = part(pill, "uploads")
            const downloads = part(pill, "downloads")
            const attention = part(pill, "attention")
            const percent = part(pill, "percent")
            compare(uploads.visible, data.uploads !== "")
            if (uploads.visible) compare(part(uploads, "count").text, data.uploads)
            compare(downloads.visible, data.downloads !== "")
            if (downloads.visible) {
                compare(part(downloads, "count").text, data.downloads)
                compare(downloads.leftPadding, data.downLead)
            }
            compare(attention.visible, data.attention !== "")
            if (attention.visible) {
                compare(part(attention, "words").text, data.attention)
                compare(attention.leftPadding, data.attentionLead)
                compare(part(attention, "mark").badge, "failed")
            }
            compare(percent.visible, data.percent !== "")
            if (percent.visible) {
                compare(percent.text, data.percent)
                compare(percent.leftPadding, 12)
            }
            if (data.upFraction !== undefined) compare(part(uploads, "mark").progress, data.upFraction)
            if (data.downFraction !== undefined) compare(part(downloads, "mark").progress, data.downFraction)
        }

        // With no rows there is no bare capsule: nothing draws and a click there opens nothing; the
        // first row brings the whole pill.
        function test_an_empty_pill_draws_nothing() {
            const pill = make(pillOf, { rows: [] })
            for (const name of ["uploads", "downloads", "attention", "percent"]) verify(!part(pill, name).visible, name)
            compare(pill.visible, false)
            mouseClick(root, 15, 20)
            compare(pill.opens, 0)
            pill.rows = [up(1, 100, 50)]
            compare(pill.visible, true)
            compare(pill.height, 40)
            tryVerify(() => pill.width > 30)  // its row lays out at the next polish
            pill.rows = []
            compare(pill.visible, false)
        }

        function test_the_pill_opens_the_tray() {
            const pill = make(pillOf, { rows: [up(1, 100, 50)] })
            const button = part(pill, "button")
            compare(button.Accessible.name, "Transfers")
            compare(button.radius, 9999)
            mouseClick(pill)
            compare(pill.opens, 1)
        }

        function test_the_tray_counts_no_kept_copy_and_clears_them_all() {
            const tray = make(trayOf, { rows: [neverLanded(1), neverLanded(2), up(3, 100, 50)], note: "" })
            compare(part(tray, "count").text, "1 moving")
            const bar = part(tray, "neverLanded")
            verify(bar.visible)
            mouseClick(part(bar, "keepBeside"))
            mouseClick(part(bar, "discard"))
            compare(tray.cleared, ["keepBeside", "discard"])
            tray.rows = [neverLanded(1)]
            compare(part(tray, "count").text, "")
        }

        function test_the_tray_counts_and_closes() {
            const tray = make(trayOf, { rows: [up(1, 100, 50), down(2, 300, 150)], note: "" })
            compare(tray.width, 440)
            compare(part(tray, "header").height, 40)
            compare(part(tray, "count").text, "2 moving")
            compare(part(tray, "title").text, "Transfers")
            // Both groups open from the start.
            compare(part(tray, "activity").open, { up: true, down: true })
            keyClick(Qt.Key_Escape)
            compare(tray.closes, 1)
            mouseClick(part(tray, "close"))
            compare(tray.closes, 2)
            compare(part(tray, "close").Accessible.name, "Close")
        }

        function test_the_trays_list_is_as_tall_as_its_rows_up_to_440() {
            const short_ = make(trayOf, { rows: [up(1, 100, 50)] })
            const list = part(short_, "list")
            verify(list.height > 0)
            verify(list.height < 440)
            compare(list.height, list.contentHeight)
            compare(short_.height, 8 + 40 + list.height + 8)

            const many = []
            for (let i = 0; i < 30; i++) many.push(halted(i + 1))
            const long_ = make(trayOf, { rows: many })
            const longList = part(long_, "list")
            verify(longList.contentHeight > 440)
            compare(longList.height, 440)
            compare(long_.height, 8 + 40 + 440 + 8)
        }

        function test_an_empty_tray() {
            const tray = make(trayOf, { rows: [], note: "Everything is up to date" })
            compare(part(tray, "count").text, "")
            verify(part(tray, "empty").active)
        }
    }
}
