import "Surfaces.js" as S
// The sheet waiting on blockers with long and right-to-left names: a holder's title longer than
// its row, shortened in the middle; a right-to-left file saving; a long version and summary. Drawn
// narrow, the window little wider than the card. Render at 720x800.
WhatsNewOnShell {
    surface: S.surface("waiting", {
        version: "1.5.0-beta.20261216.long-build-name",
        summary: "Saves land faster and your drives wake sooner than ever, even over a slow link. Your files aren't touched.",
        blockers: [
            { id: "holding|Team|LibreOffice Writer|a", kind: "holding",
              title: "LibreOffice Writer has Quarterly planning notes for the north studio, final draft v12 (2).odt open",
              detail: "Team, Save and close it to go on", hasFraction: false, fraction: 0 },
            { id: "saving|צוות|s", kind: "saving", title: "Saving \u05E1\u05E8\u05D8\u05D5\u05DF \u05D7\u05D3\u05E9.mov",
              detail: "\u05E6\u05D5\u05D5\u05EA, 12%, about 1 hr, 2 min left", hasFraction: true, fraction: 0.12 },
        ],
        note: S.twoNote })
}
