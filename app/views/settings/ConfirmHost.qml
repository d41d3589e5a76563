import QtQml

// The one confirmation on screen at a time and where its answer goes. A page asks with a question
// (SettingsConfirm's fields: title, body, extra, verb, cancel, typeName, alternate, destructive,
// who, notified, undo) and a handler taking the answer: "verb" (the confirming choice),
// "alternate" or "cancel". "verb" leaves the question up for the handler to dismiss when its
// action is done; the other two dismiss first. A question asked over another replaces it, and the
// first handler is never called.
QtObject {
    id: host
    property var confirm: null
    property Component sheet: null
    property string typed: ""
    // While a text, the confirming button shows it, disabled.
    property var busy: undefined
    property var handler: null

    function ask(question, answered) {
        typed = ""
        busy = undefined
        confirm = question
        handler = answered
    }
    function dismiss() {
        confirm = null
        busy = undefined
        typed = ""
        handler = null
    }
    function answer(choice) {
        const kept = handler
        if (choice !== "verb") dismiss()
        if (typeof kept === "function") kept(choice)
    }
}
