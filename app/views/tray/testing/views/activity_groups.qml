import QtQuick
import Pelk.Design
import Pelk.Tray

// The activity tab by itself, as tall as it is: an upload from another device, a transfer that
// needs attention, and both groups open, the uploads past 8 files so the count shows.
Rectangle {
    width: 440
    height: activity.implicitHeight + 16
    color: Environment.palette.bg
    function upload(id, name, size, owed, rate) {
        return TrayValues.transfer({ drive: "Studio", fileID: id, size: size, local: size, owed: owed,
                                     bytesPerSecond: rate, path: "/Grade/" + name })
    }
    TrayActivity {
        id: activity
        x: 8
        y: 8
        width: 424
        open: ({ up: true, down: true })
        elsewhere: [
            TrayValues.elsewhere({ drive: "Studio", fileID: 1, size: 800000000, sent: 312000000, path: "/Grade/final_cut_v12.mov",
                                   line: "Mira's laptop \u00B7 312 MB of 800 MB" }),
        ]
        rows: [
            TrayValues.transfer({ drive: "Archive", fileID: 9, size: 30000000, local: 9000000, flags: 32,
                                  path: "/2019/interviews.zip" }),
            upload(20, "reel.mov", 200000000, 120000000, 2400000),
            upload(21, "notes.txt", 3000000, 3000000, 0),
            upload(22, "shot_010.exr", 48000000, 20000000, 0),
            upload(23, "shot_020.exr", 48000000, 48000000, 0),
            upload(24, "shot_030.exr", 48000000, 48000000, 0),
            upload(25, "a-file-with-a-name-long-enough-to-be-cut-in-the-middle-of-its-row.exr", 48000000, 48000000, 0),
            upload(26, "shot_050.exr", 48000000, 48000000, 0),
            upload(27, "shot_060.exr", 48000000, 48000000, 0),
            upload(28, "shot_070.exr", 48000000, 48000000, 0),
            upload(29, "shot_080.exr", 48000000, 48000000, 0),
            TrayValues.transfer({ drive: "Archive", fileID: 30, size: 60000000, local: 45000000,
                                  bytesPerSecond: 5100000, path: "/2020/plates.zip" }),
            TrayValues.transfer({ drive: "Archive", fileID: 31, size: 12000000, local: 1000000,
                                  bytesPerSecond: 900000, path: "/2020/audio.zip" }),
        ]
        note: "Nothing uploading or downloading"
    }
}
