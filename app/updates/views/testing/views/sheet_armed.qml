import "Surfaces.js" as S
// The sheet armed to install when it is safe, one blocker left. Render at 1280x800.
WhatsNewOnShell {
    surface: S.surface("waiting", { armed: true, blockers: [S.twoBlockers[1]],
                                    note: "We install the moment it's done. Your files aren't touched." })
}
