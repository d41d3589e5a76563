import "Surfaces.js" as S
// The what's-new sheet of an update on offer with three highlights over the listed shell.
// Render at 1280x800.
WhatsNewOnShell { surface: S.surface("available") }
