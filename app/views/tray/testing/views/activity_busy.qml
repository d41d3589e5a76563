import QtQuick
import Pelk.Design
import Pelk.Tray

// The tray with the activity tab busy: uploads from other devices (one stalled), transfers that
// need attention (a sign-in, a landing with no room, a paused download) and both groups, open.
Item {
    width: 440
    height: frame.implicitHeight
    TrayFrame {
        id: frame
        header: TrayHeader {
            account: TrayValues.account({ name: "Ada Lovelace", email: "ada@example.org",
                                          workspaces: [{ id: "o1", name: "Studio North", email: "ada@example.org", role: "admin" }] })
            canSignOut: true
        }
        counts: ({ trash: 3 })
        content: Component {
            TrayActivity {
                open: ({ up: true, down: true })
                elsewhere: [
                    TrayValues.elsewhere({ drive: "Studio", fileID: 1, size: 800000000, sent: 312000000, path: "/Grade/final_cut_v12.mov",
                                           line: "Mira's laptop \u00B7 312 MB of 800 MB" }),
                    TrayValues.elsewhere({ drive: "Studio", fileID: 2, size: 90000000, sent: 10000000, state: "stalled",
                                           path: "/Sound/mix.wav", line: "Stalled for 4 minutes on Tobi's desktop" }),
                ]
                rows: [
                    TrayValues.transfer({ drive: "Studio", fileID: 10, size: 4000000, local: 1000000, flags: 32, stop: 2,
                                          sessionEnded: true, path: "/Plates/shot_040.exr" }),
                    TrayValues.transfer({ drive: "Studio", fileID: 11, size: 5000000, owed: 5000000, local: 5000000,
                                          path: "/Notes/a-rather-long-file-name-that-will-not-fit-on-one-line-in-the-tray.txt",
                                          landing: { state: "full", prepared: 2000000 } }),
                    TrayValues.transfer({ drive: "Archive", fileID: 12, size: 30000000, local: 9000000, flags: 32, stop: 1,
                                          path: "/2019/interviews.zip" }),
                    TrayValues.transfer({ drive: "Studio", fileID: 20, size: 200000000, local: 200000000, owed: 120000000,
                                          bytesPerSecond: 2400000, path: "/Grade/reel.mov" }),
                    TrayValues.transfer({ drive: "Studio", fileID: 21, size: 3000000, local: 3000000, owed: 3000000,
                                          path: "/Grade/notes.txt" }),
                    TrayValues.transfer({ drive: "Archive", fileID: 30, size: 60000000, local: 45000000,
                                          bytesPerSecond: 5100000, path: "/2020/plates.zip" }),
                    TrayValues.transfer({ drive: "Archive", fileID: 31, size: 12000000, local: 1000000,
                                          bytesPerSecond: 900000, path: "/2020/audio.zip" }),
                ]
                note: "Nothing uploading or downloading"
            }
        }
    }
}
