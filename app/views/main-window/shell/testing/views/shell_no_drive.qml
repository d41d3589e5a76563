// The notice of a workspace with no drive yet, for its owner: "New drive…" under the sentence.
// Render at 1280x800.
ListedShell {
    states: true
    driveList: []
    pageFields: ({ drive: null, trail: [], phase: "noDrive", items: [],
                   sentence: "Drives you make or are invited to show up here.\nMake one to bring in footage, projects or anything else." })
}
