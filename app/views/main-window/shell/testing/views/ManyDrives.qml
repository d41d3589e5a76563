import QtQuick

// Fifteen drives beside the listed one, for a rail with more drives than it has room for; every
// fourth is not mounted.
QtObject {
    readonly property var names: ["Archive", "Studio", "Dailies", "Sound", "Grading", "Stills", "Titles", "Music",
                                  "Interviews", "Drone", "B-roll", "Scans", "Proxies", "Deliveries", "Scratch"]
    readonly property var colours: ["forest", "sky", "ember", "ochre", "sand", "babygreen", "terracotta", "lightpink",
                                    "babyblue", "chalk", "black"]
    readonly property var drives: names.map((name, k) => k % 4 === 3
        ? { id: "many" + k, name: name, colour: colours[k % colours.length], mounted: false, line: "Not mounted" }
        : { id: "many" + k, name: name, colour: colours[k % colours.length], mounted: true, line: "Mounted" })
}
