import "Surfaces.js" as S
// The sheet after "Install now" found two things in the way: the blockers instead of the
// highlights, and "Install when it's safe". Render at 1280x800.
WhatsNewOnShell { surface: S.surface("waiting", { blockers: S.twoBlockers, note: S.twoNote }) }
