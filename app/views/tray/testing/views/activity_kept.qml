import QtQuick
import Pelk.Design
import Pelk.Tray

// The activity tab over copies kept for the person, 424 wide as in the tray: three copies of saves
// that never reached the drive with nothing else moving (settled, with the one way to clear them
// all), one such copy beside an upload, and a copy whose file left the drive alone.
Rectangle {
    width: 440
    height: column.implicitHeight + 16
    color: Environment.palette.bg
    function copy(id, name, neverLanded) {
        return TrayValues.transfer({ drive: "Studio", fileID: id, size: 2400000 + id * 1000, local: 2400000, path: "/Reports/" + name,
                                     landing: { state: neverLanded ? "unlanded" : "kept", prepared: 2400000,
                                                why: "/stage/abcd/recovery/1-" + name + "-0.part" } })
    }
    Column {
        id: column
        x: 8
        y: 8
        width: 424
        TrayActivity {
            width: 424
            note: "Nothing uploading or downloading"
            rows: [copy(1, "q1-draft.odt", true), copy(2, "budget.ods", true), copy(3, "notes.md", true)]
        }
        TrayRule { width: 424 }
        TrayActivity {
            width: 424
            note: ""
            rows: [
                copy(4, "summary.txt", true),
                TrayValues.transfer({ drive: "Studio", fileID: 20, size: 200000000, local: 200000000, owed: 120000000,
                                      bytesPerSecond: 2400000, path: "/Grade/reel.mov" }),
            ]
        }
        TrayRule { width: 424 }
        TrayActivity {
            width: 424
            note: "Nothing uploading or downloading"
            rows: [copy(5, "old-plan.txt", false)]
        }
    }
}
