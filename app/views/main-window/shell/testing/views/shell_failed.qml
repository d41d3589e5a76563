// A failed listing of a drive that is not mounted: the unmounted bar, the header, the failure
// beside "Try again". Render at 1280x800.
ListedShell {
    states: true
    pageFields: ({ drive: { id: "listed", name: "Studio", colour: "cobalt", mounted: false, line: "Not mounted",
                            image: "qrc:/DriveColors/cobalt.png" },
                   trail: [{ id: 3, name: "Selects" }], phase: "failed", items: [],
                   sentence: "The drive didn’t answer in time. Check that this device is online, then try again." })
}
