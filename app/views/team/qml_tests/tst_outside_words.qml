import QtQuick
import QtTest
import Pelk.People
import Pelk.Settings
import Pelk.Share
import Pelk.Team
import "../../../design/testing/qml/outside_words.js" as Outside

// Names and addresses come from the gateway, typed by any teammate or Guest: each view that shows
// one draws it as it is, markup and all, and fetches nothing it names.
TestCase {
    id: test
    name: "OutsideWords"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Component { id: personRow; PersonRow { width: 880 } }
    Component { id: matchRow; MatchRow { width: 400 } }
    Component { id: pickedChip; PickedChip {} }
    Component { id: changeCard; AccessChangeCard { width: 600 } }
    Component { id: memberRow; MemberRow { width: 880 } }
    Component { id: personCard; PersonCard { width: 600 } }
    Component { id: linkRow; LinkRow { width: 880; showItem: true } }
    Component { id: confirmCard; ConfirmCard { width: 480 } }
    // Rich text that fetches an image: once the engine has asked for it, a request the view made
    // before it would have been asked for too.
    Component { id: control; Text { textFormat: Text.RichText } }

    function test_words_data() {
        const w = tag => Outside.hostile(tag)
        const mail = tag => "<b>boss</b>@example.com<img src=\"" + Outside.pixel(tag) + "\">"
        return [
            { tag: "person row name", view: personRow, exact: true, words: w("person-name"),
              props: { row: { kind: "person", name: w("person-name"), fullName: w("person-name"), role: "member" } } },
            { tag: "person row e-mail", view: personRow, exact: true, words: mail("person-mail"),
              props: { row: { kind: "person", name: "Ann", emailLine: mail("person-mail"), role: "member" } } },
            { tag: "person row reason", view: personRow, exact: true, words: w("person-reason"),
              props: { row: { kind: "person", name: "Ann", reason: w("person-reason"), role: "member" } } },
            { tag: "team row", view: personRow, exact: true, words: w("team-title"),
              props: { row: { kind: "team", title: w("team-title"), line: "Members", names: [] } } },
            { tag: "match name", view: matchRow, exact: true, words: w("match-name"),
              props: { match: { name: w("match-name"), email: "a@example.com", label: "Ann" } } },
            { tag: "match e-mail", view: matchRow, exact: true, words: mail("match-mail"),
              props: { match: { name: "Ann", email: mail("match-mail"), label: "Ann" } } },
            { tag: "picked chip", view: pickedChip, exact: true, words: w("picked"),
              props: { member: { id: "u1", name: w("picked"), email: "a@example.com" } } },
            { tag: "change before", view: changeCard, exact: true, words: w("change-before"),
              props: { change: { before: w("change-before"), after: "Can edit", verb: "Save" } } },
            { tag: "change why", view: changeCard, exact: true, words: w("change-why"),
              props: { change: { before: "Can view", after: "Can edit", why: w("change-why"), verb: "Save" } } },
            { tag: "member name", view: memberRow, exact: true, words: w("member-name"),
              props: { row: { name: w("member-name"), fullName: w("member-name"), email: "a@example.com", role: "member" } } },
            { tag: "member e-mail", view: memberRow, exact: true, words: mail("member-mail"),
              props: { row: { name: "Ann", email: mail("member-mail"), role: "member" } } },
            { tag: "member drives", view: memberRow, exact: true, words: w("member-drives"),
              props: { row: { name: "Ann", email: "a@example.com", role: "member", drivesLine: w("member-drives") } } },
            { tag: "card name", view: personCard, exact: true, words: w("card-name"),
              props: { card: { name: w("card-name"), email: "a@example.com", role: "member", drives: [] } } },
            { tag: "card drive", view: personCard, exact: true, words: w("card-drive"),
              props: { card: { name: "Ann", email: "a@example.com", role: "member",
                               drives: [{ id: "d1", name: w("card-drive"), line: "Member", level: "Can edit" }] } } },
            { tag: "link item", view: linkRow, exact: true, words: w("link-item"),
              props: { link: { id: "l1", item: w("link-item"), status: "live" } } },
            { tag: "confirm title", view: confirmCard, exact: false, words: w("confirm-title"),
              props: { confirm: { title: "Remove " + w("confirm-title") + "?", body: "b", verb: "Remove" } } },
            { tag: "confirm who", view: confirmCard, exact: true, words: w("confirm-who"),
              props: { confirm: { title: "t", body: "b", who: w("confirm-who"), verb: "Remove" } } },
        ]
    }

    function test_words(data) {
        const view = createTemporaryObject(data.view, test, data.props)
        verify(view)
        waitForRendering(view)
        compare(Outside.fault(view, data.words, data.exact), "")

        const seen = Outside.pixel("control " + data.tag)
        createTemporaryObject(control, test, { text: "<img src=\"" + seen + "\">" })
        tryVerify(() => imageRequests.asked(seen), 10000, "the watch saw the engine fetch an image")
        const pixel = data.words.match(/src="([^"]*)"/)[1]
        verify(!imageRequests.asked(pixel), "the view fetched " + pixel)
    }
}
