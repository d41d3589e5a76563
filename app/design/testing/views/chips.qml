import QtQuick
import Pelk.Design

// Chips, tags, key caps, a section label, a role mark, an avatar, a meter and a satin key.
Column {
    x: 8
    y: 8
    spacing: 8
    Row {
        spacing: 8
        CountChip { count: 0 }
        CountChip { count: 7 }
        CountChip { count: 12345 }
        CountChip { count: -3 }
        KeyCap { text: "esc" }
        KeyCap { text: "\u2318O" }
        Tag { text: "Coming soon" }
    }
    Row {
        spacing: 8
        SectionLabel { text: "Recent places" }
        RoleMark { role: "owner" }
        Avatar { name: "Arlo Lenz"; size: 32 }
        Wordmark { name: Wordmark.Drive; size: Wordmark.Title }
    }
    Row {
        spacing: 8
        MeterBar { barWidth: 96; fraction: 0.4; tint: Environment.palette.transferUploading }
        SatinKey { width: 60; height: 24; radius: 8 }
        Well { width: 60; height: 24; radius: 10 }
    }
}
