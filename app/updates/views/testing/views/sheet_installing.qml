import "Surfaces.js" as S
// The sheet while the update installs. Render at 1280x800.
WhatsNewOnShell { surface: S.surface("installing") }
