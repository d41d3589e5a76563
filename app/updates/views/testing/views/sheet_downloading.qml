import "Surfaces.js" as S
// The sheet while the update downloads, at 42 %. Render at 1280x800.
WhatsNewOnShell { surface: S.surface("downloading", { hasFraction: true, fraction: 0.42, percent: 42, left: "3 min" }) }
