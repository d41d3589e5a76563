.pragma library
// The journey's view for pictures: a draft at a step in a phase, as CreateDriveJourney.view gives
// it, for a team of Ana (the owner), Bo (a member) and Gil (a guest) in the organisation Team.

const team = [
    { id: "id_bo", name: "Bo Lind", email: "bo@team.test", role: "member", picked: false },
    { id: "id_gil", name: "Gil Moreno", email: "gil@studio.test", role: "guest", picked: false },
    { id: "id_cy", name: "Cy Okafor", email: "cy@team.test", role: "member", picked: false }
]
const colours = ["ash", "burntcopper", "chalk", "cobalt", "ember", "forest", "pitch", "sage", "sky"]
const steps = ["name", "colour", "access", "review"]
const titles = { name: "Name", colour: "Colour", access: "Access", review: "Review" }
const levelTitles = { manage: "Can manage", edit: "Can edit", view: "Can view" }
const sentences = { manage: "Change who can open this drive and its folders", edit: "Open, save, rename and delete files",
                    view: "Open and download, never change anything" }

function make(o) {
    const step = o.step || "name"
    const phase = o.phase || { kind: "ready", text: "", listed: false }
    const name = o.name === undefined ? "Film" : o.name
    const clean = name.trim()
    const colour = o.colour || "ember"
    const who = o.who || "everyone"
    const picked = o.picked || []
    const level = o.level || "edit"
    const locked = phase.kind === "creating" || phase.kind === "waiting" || phase.kind === "created"
    const ready = clean !== "" && !o.problem
    const at = steps.indexOf(step)
    const rail = steps.map((s, i) => ({ step: s, title: titles[s], label: titles[s] + ", step " + (i + 1) + " of 4",
        reachable: s === step || (!locked && !(i > at && !ready)),
        bar: i < at ? "done" : i === at ? "current" : "ahead" }))
    let keys = { primary: "goOn", primaryTitle: "Continue", primaryEnabled: ready, quiet: "none", quietTitle: "",
                 backEnabled: step !== "name" && !locked }
    if (step === "review") {
        if (phase.kind === "creating") keys = Object.assign(keys, { primary: "busy", primaryTitle: "Creating " + clean })
        else if (phase.kind === "waiting") keys = Object.assign(keys, { primary: "busy", primaryTitle: "Creating " + clean,
                                                                         quiet: "stopWaiting", quietTitle: "Stop waiting" })
        else if (phase.kind === "failed") keys = Object.assign(keys, { primary: "tryAgain", primaryTitle: "Try again",
                                                                        quiet: "changeName", quietTitle: "Change the name" })
        else if (phase.kind === "created") keys = Object.assign(keys, { primary: "none", primaryTitle: "", quiet: "close",
                                                                         quietTitle: "Close" })
        else keys = Object.assign(keys, { primary: "create", primaryTitle: "Create drive" })
    }
    const footnotes = { name: "Up to 20 characters. It is the drive's name in Files too.",
                        access: "Change who can open it any time, on the drive\u2019s Access.",
                        review: locked ? undefined : "You can rename it or change its colour later, in the drive's settings." }
    const whoText = who === "onlyAdded" ? "Only people you add" : "Everyone on Team"
    const people = team.filter(m => !o.search || m.name.toLowerCase().indexOf(o.search.toLowerCase()) >= 0)
                       .map(m => Object.assign({}, m, { picked: picked.indexOf(m.id) >= 0 }))
    const guest = picked.indexOf("id_gil") >= 0
    const names = picked.map(id => team.find(m => m.id === id)).filter(m => m).map(m => m.name)
    const peopleLine = names.length === 0 ? "Nobody yet"
        : names[0] + (names.length > 1 ? " and " + (names.length - 1) + " more" : "") + ", at " + levelTitles[level]
    const rows = [
        { title: "Name", value: clean, change: locked ? undefined : "name", swatch: false, last: false },
        { title: "Colour", value: colour.replace(/-/g, " "), change: locked ? undefined : "colour", swatch: true, last: false },
        { title: "Who can open it", value: whoText, change: locked ? undefined : "access", swatch: false, last: false }
    ]
    if (who === "onlyAdded") rows.push({ title: "People", value: peopleLine, change: locked ? undefined : "access", swatch: false, last: false })
    rows.push({ title: "On this device", value: "Test Disk, automatic limit", swatch: false, last: true,
                line: "Change where new drives go in Settings, under Storage. You can move this one later from its own settings." })
    let lines = []
    if (phase.kind === "created") {
        lines.push({ kind: "done", text: phase.listed ? clean + " is ready. Opening its page." : clean + " is made. It appears in a moment." })
        if (o.mountingNote) lines.push({ kind: "warn", text: o.mountingNote })
        if (o.peopleNote) lines.push({ kind: "warn", text: o.peopleNote })
    } else if (phase.kind === "waiting") lines.push({ kind: "wait", text: phase.text })
    else if (phase.kind === "failed") lines.push({ kind: "warn", text: phase.text })
    const v = {
        step: step, name: name, cleanName: clean, colour: colour, colourLabel: colour.replace(/-/g, " "), who: who,
        whoText: whoText, level: level, mounting: o.mounting || { mountNow: false, signIn: false, startUp: false },
        ready: ready, locked: locked, busy: phase.kind === "creating" || phase.kind === "waiting", landsNow: false,
        keys: keys, footnote: footnotes[step],
        caption: { title: clean === "" ? "Your new drive" : clean, placeholder: clean === "",
                   line: "Team  \u00B7  " + colour.replace(/-/g, " ") + "  \u00B7  " + whoText,
                   label: (clean === "" ? "Your new drive" : clean) + ", " + colour.replace(/-/g, " ") },
        heading: phase.kind === "created" ? { title: clean + " is made", lead: "Here's what you made." }
                                          : { title: "Create " + clean, lead: "Here's what you're making." },
        lines: lines, rows: rows, rail: rail,
        picker: { state: o.team || "list", searches: false, people: people,
                  levels: (guest ? ["edit", "view"] : ["manage", "edit", "view"]).map(l => ({ value: l, title: levelTitles[l] })),
                  sentence: sentences[level] + (guest ? ". Guests start with 90 days. Change it on the drive\u2019s Access." : "") },
        effective: { heading: "Who can open " + (clean === "" ? "this drive" : clean),
                     rows: who === "everyone"
                         ? [{ symbol: "person.badge.key", who: "Owner and Admins", access: "Manage" },
                            { symbol: "person.2", who: "Members of Team", access: "Edit" },
                            { symbol: "person.crop.circle.badge.clock", who: "Guests", access: "Only if you add them" }]
                         : [{ symbol: "person.badge.key", who: "Owner and Admins", access: "Manage" },
                            { symbol: "person.2", who: "Members", access: "Only if you add them" },
                            { symbol: "person.crop.circle.badge.clock", who: "Guests", access: "Only if you add them" }] },
        context: { org: "Team", colours: colours, disk: "Test Disk", railSlot: 2 },
        phase: phase
    }
    if (o.problem) v.problem = o.problem
    return v
}
