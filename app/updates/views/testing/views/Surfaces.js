// The surfaces the pictures show, as an offer model's surface maps.
.pragma library

const summary = "Saves land faster and your drives wake sooner. Your files aren't touched."
const highlights = [
    { id: "a", title: "Quieter saves", detail: "Big files land in the background while you keep working." },
    { id: "b", title: "Sharper search", detail: "Search finds a file by any word of its name, on every drive." },
    { id: "c", title: "Drives wake sooner", detail: "" },
]

function surface(kind, extra) {
    const first = summary.split(". ")[0]
    const base = { kind: kind, version: "1.5", summary: summary, highlights: highlights, hasFraction: false, fraction: 0,
                   percent: 0, left: "", blockers: [], armed: false, note: "", title: "", detail: "" }
    const titles = {
        available: ["PELK DRIVE 1.5 is here", first],
        waiting: ["PELK DRIVE 1.5 is here", first],
        armed: ["Waiting for a safe moment", "Installs as soon as your files are safe"],
        downloading: ["Downloading 1.5", "Getting it ready"],
        installing: ["Installing 1.5", "Your files aren't touched"],
    }
    const out = Object.assign(base, extra || {})
    const t = titles[out.armed ? "armed" : kind]
    out.title = out.title !== "" ? out.title : t[0]
    out.detail = out.detail !== "" ? out.detail : t[1]
    return out
}

const twoBlockers = [
    { id: "saving|Team|Cut 04.mov", kind: "saving", title: "Saving Cut 04.mov", detail: "Team, 64%, about 3 min left",
      hasFraction: true, fraction: 0.64 },
    { id: "holding|Team|tail|notes.txt", kind: "holding", title: "tail has notes.txt open",
      detail: "Team, Save and close it to go on", hasFraction: false, fraction: 0 },
]
const twoNote = "We install the moment both are done. Your files aren't touched."
