import QtQuick
import QtTest
import "../../../design/testing/qml/frame.js" as Frame
import Pelk.Design
import Pelk.Account

// DeviceApprovals, PendingRow and ResultRow over a real account model signed in as Ana, with
// waiting devices that have keys and codes of their own: the heading and empty sentences by
// role, the finished answers in order with those of waiting devices hidden, the code check of a
// row, the ask line, rows kept with their typed code across a new list, everything of a row
// disabled while the model works (result rows not), and what Done, Decline and Add device do.
Item {
    id: root
    width: 520
    height: 900

    Component { id: approvalsOf; DeviceApprovals { x: 10; y: 10; width: 480 } }

    TestCase {
        name: "DeviceApprovals"
        when: windowShown

        property var view: null

        function init() {
            verify(accounts.fresh(false))
            accounts.signedIn("owner")
        }
        function make(admin) {
            view = createTemporaryObject(approvalsOf, root, { account: accounts.account, admin: admin })
            verify(view)
            return view
        }
        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        // The rows of the view made by the repeater `name`, in the order they stand.
        function rowsOf(name) {
            const repeater = part(view, name)
            const rows = []
            for (let i = 0; i < repeater.count; ++i) rows.push(repeater.itemAt(i))
            return rows.sort((a, b) => a.y - b.y)
        }
        function click(item) {
            waitForRendering(Frame.asked(view))
            mouseClick(item)
        }
        function rowOf(id) { return rowsOf("pending").find(r => r.deviceId === id) }
        function typeInto(row, text) {
            const field = part(row, "code")
            field.forceActiveFocus()
            field.selectAll()
            if (text === "") keyClick(Qt.Key_Backspace)
            else for (const c of text) keyClick(c)
            compare(row.code, text)
        }

        // The heading by role, "Checking…" before the first answer, and the empty sentence by role.
        function test_headingAndEmptyList_data() {
            return [
                { tag: "admin", admin: true, heading: "Devices waiting for you",
                  empty: "No devices are waiting for approval." },
                { tag: "member", admin: false, heading: "Your devices waiting to join",
                  empty: "No devices are waiting. To add another device, sign in on it and type the code it shows here." },
            ]
        }
        function test_headingAndEmptyList(data) {
            make(data.admin)
            const heading = part(view, "heading")
            compare(heading.text, data.heading)
            compare(heading.font.weight, Font.Bold)
            compare(heading.font.pixelSize, Tokens.textStyle("subheadline").pixelSize)
            compare(part(view, "listLine").text, "Checking for devices waiting for approval\u2026")
            accounts.listRead()
            compare(part(view, "listLine").text, data.empty)
            accounts.addDevice("Studio Laptop", "bo@example.test")
            accounts.listRead()
            verify(!part(view, "listLine").visible)
            compare(rowsOf("pending").length, 1)
        }

        // Asking for the list as it appears: a read goes to the gateway.
        function test_readsTheListAsItAppears() {
            const before = accounts.attempts()
            make(true)
            tryVerify(() => accounts.attempts() > before)
        }

        // Answers by device id, ascending; one of a device still waiting is hidden until the list
        // drops the device. Done and Dismiss take an answer off the model's list.
        function test_finishedAnswers() {
            const waiting = accounts.addDevice("Bravo", "bo@example.test")
            accounts.listRead()
            accounts.answered("Charlie", "dev_c", "Charlie is added.")
            accounts.answered("Alpha", "dev_a", "Alpha was declined.")
            accounts.answered("Bravo", waiting, "Bravo is added.")
            make(true)
            compare(rowsOf("results").map(r => r.deviceId), ["dev_a", "dev_c"])
            compare(rowsOf("results").map(r => part(r, "sentence").text), ["Alpha was declined.", "Charlie is added."])
            verify(part(rowsOf("results")[0], "sentence").selectByMouse)
            accounts.listReadOf([])
            compare(rowsOf("results").map(r => r.deviceId), [waiting, "dev_a", "dev_c"])

            click(part(rowsOf("results")[1], "done"))
            compare(accounts.resultIDs(), [waiting, "dev_c"])
            const menu = part(rowsOf("results")[0], "menu")
            menu.open()
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            compare(menu.itemAt(0).text, "Dismiss")
            mouseClick(menu.itemAt(0))
            compare(accounts.resultIDs(), ["dev_c"])
            compare(rowsOf("results").map(r => r.deviceId), ["dev_c"])
        }

        // The code check: as shown, lower case with a hyphen, O for 0 and I or L for 1 match;
        // two characters show nothing; six that differ in the last place show the wrong-code line.
        function test_theCodeCheck() {
            const id = accounts.addDevice("Studio Laptop", "bo@example.test")
            accounts.listRead()
            make(true)
            const row = rowOf(id)
            const code = accounts.codeOf(id)
            let letters = "", eye = true
            for (const c of code) {
                if (c === "0") letters += "O"
                else if (c === "1") { letters += eye ? "I" : "l"; eye = !eye }
                else letters += c
            }
            const last = code[5] === "Z" ? "Y" : "Z"
            const cases = [
                { typed: code, matches: true, mismatch: false },
                { typed: code.slice(0, 3).toLowerCase() + "-" + code.slice(3).toLowerCase(), matches: true, mismatch: false },
                { typed: letters, matches: true, mismatch: false },
                { typed: code.slice(0, 2), matches: false, mismatch: false },
                { typed: code.slice(0, 5) + last, matches: false, mismatch: true },
            ]
            for (const c of cases) {
                typeInto(row, c.typed)
                compare(part(row, "add").enabled, c.matches, c.typed)
                compare(part(row, "mismatch").visible, c.mismatch, c.typed)
                if (c.mismatch) {
                    compare(part(row, "mismatch").text,
                            "That isn't the code on Studio Laptop. Type the six characters it shows.")
                }
            }
            compare(part(row, "code").placeholderText, "Code shown on Studio Laptop")
        }

        // A device whose recipient name is not its key's never matches, whatever is typed.
        function test_anImpostorNeverMatches() {
            const id = accounts.addImpostor("Studio Laptop")
            accounts.listRead()
            make(true)
            const row = rowOf(id)
            const code = accounts.codeOf(id)
            for (const typed of [code, code.toLowerCase()]) {
                typeInto(row, typed)
                verify(!part(row, "add").enabled)
                verify(part(row, "mismatch").visible)
            }
        }

        // The row's lines; no line asking for the code on the person's own device, whatever the
        // letter case of its e-mail.
        function test_theRowAndTheAskLine() {
            const other = accounts.addDevice("Studio Laptop", "bo@example.test")
            const own = accounts.addDevice("Ana's Desktop", "ANA@example.TEST")
            accounts.listRead()
            make(false)
            const rows = rowsOf("pending")
            compare(rows.map(r => r.deviceId), [other, own])
            compare(part(rows[0], "question").text, "Add this device?")
            compare(part(rows[0], "question").font.weight, Font.Bold)
            compare(part(rows[0], "name").text, "Studio Laptop")
            compare(part(rows[0], "email").text, "bo@example.test")
            verify(part(rows[0], "email").selectByMouse)
            compare(part(rows[0], "ask").text,
                    "Ask bo@example.test for the code on Studio Laptop. If nobody is setting up a device, decline it.")
            verify(part(rows[0], "ask").visible)
            verify(!part(rows[1], "ask").visible)
            compare(part(rows[0], "decline").text, "Decline")
            verify(part(rows[0], "decline").small)
            verify(part(rows[0], "add").small)
        }

        // Each waiting device after the first starts below a hairline that spans the list, between
        // the row above and its "Add this device?"; the first has none under the heading. A device
        // that leaves the top takes the line off the one now first.
        function test_waitingRowsArePartedByALine() {
            const ids = [accounts.addDevice("Studio Laptop", "bo@example.test"),
                         accounts.addDevice("Ana's Desktop", "ana@example.test"),
                         accounts.addDevice("Edit Bay", "cy@example.test")]
            accounts.listRead()
            make(true)
            waitForRendering(Frame.asked(view))
            let rows = rowsOf("pending")
            compare(rows.map(r => part(r, "divider").visible), [false, true, true])
            for (let i = 1; i < rows.length; ++i) {
                const line = part(rows[i], "divider")
                const top = line.mapToItem(view, 0, 0).y
                verify(top > rows[i - 1].mapToItem(view, 0, rows[i - 1].height).y)
                verify(top + line.height < part(rows[i], "question").mapToItem(view, 0, 0).y)
                compare(line.height, 1)
                fuzzyCompare(line.width, rows[i].width, 0.5)
            }
            accounts.listReadOf([ids[1], ids[2]])
            tryVerify(() => rowsOf("pending").length === 2)
            waitForRendering(Frame.asked(view))
            rows = rowsOf("pending")
            compare(rows.map(r => part(r, "divider").visible), [false, true])
        }

        // A screen reader reads the heading, the list's line, a finished answer, each line of a
        // waiting row, and its code field by the label it shows.
        function test_readOut() {
            accounts.answered("Alpha", "dev_a", "Alpha was declined. It stays signed out of Acme.")
            make(true)
            const heading = part(view, "heading")
            compare(heading.Accessible.name, "Devices waiting for you")
            compare(heading.Accessible.role, Accessible.Heading)
            compare(part(view, "listLine").Accessible.name, "Checking for devices waiting for approval\u2026")
            compare(part(rowsOf("results")[0], "sentence").Accessible.name, "Alpha was declined. It stays signed out of Acme.")
            accounts.addDevice("Studio Laptop", "bo@example.test")
            accounts.listRead()
            const row = rowsOf("pending")[0]
            for (const name of ["question", "name", "email", "ask"]) {
                verify(part(row, name).text !== "", name)
                compare(part(row, name).Accessible.name, part(row, name).text, name)
            }
            compare(part(row, "code").Accessible.name, "Code shown on Studio Laptop")
        }

        // A new list that keeps a device keeps its row and what was typed in it.
        function test_aRowAndItsCodeOutliveANewList() {
            const a = accounts.addDevice("Alpha", "bo@example.test")
            const b = accounts.addDevice("Bravo", "bo@example.test")
            accounts.listRead()
            make(true)
            const row = rowOf(b)
            typeInto(row, "7K")
            accounts.listReadOf([b])
            compare(rowsOf("pending").length, 1)
            compare(rowOf(b), row)
            compare(row.code, "7K")
            compare(part(row, "code").text, "7K")
        }

        // While the model works every control of every pending row is disabled, its context
        // menu's entries included; result rows stay enabled.
        function test_workingDisablesThePendingRows() {
            const a = accounts.addDevice("Alpha", "bo@example.test")
            const b = accounts.addDevice("Bravo", "bo@example.test")
            accounts.listRead()
            accounts.answered("Charlie", "dev_c", "Charlie is added.")
            make(true)
            const row = rowOf(a)
            typeInto(row, accounts.codeOf(a))
            verify(part(row, "add").enabled)
            const menu = part(row, "menu")
            menu.open()
            tryCompare(menu, "opened", true)
            waitForRendering(Frame.asked(menu.contentItem))
            compare([0, 1, 2].map(i => menu.itemAt(i).text), ["Add device", "", "Decline request"])
            verify(menu.itemAt(0).enabled)
            verify(menu.itemAt(2).enabled)

            mouseClick(menu.itemAt(0))   // Add device: the approval starts, held at the gateway
            tryVerify(() => accounts.account.working)
            for (const r of rowsOf("pending")) {
                verify(!r.enabled)
                for (const name of ["decline", "code", "add"]) verify(!part(r, name).enabled, name)
            }
            menu.open()
            tryCompare(menu, "opened", true)
            verify(!menu.itemAt(0).enabled)
            verify(!menu.itemAt(2).enabled)
            menu.close()
            const result = rowsOf("results")[0]
            verify(result.enabled)
            verify(part(result, "done").enabled)
        }

        // Decline, and Add device once the code matches, start the model's answers.
        function test_declineAndAdd_data() {
            return [{ tag: "decline", button: "decline" }, { tag: "add device", button: "add" }]
        }
        function test_declineAndAdd(data) {
            const id = accounts.addDevice("Alpha", "bo@example.test")
            accounts.listRead()
            make(true)
            const row = rowOf(id)
            click(part(row, "add"))
            verify(!accounts.account.working)
            typeInto(row, accounts.codeOf(id))
            click(part(row, data.button))
            verify(accounts.account.working)
        }
    }
}
