import "Surfaces.js" as S
// The sheet with the remind menu open over "Remind me later". Render at 1280x800.
WhatsNewOnShell { surface: S.surface("available"); menu: "presets" }
