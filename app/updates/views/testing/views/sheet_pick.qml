import "Surfaces.js" as S
// The sheet with the pick-a-time menu open at a time already past (today, 9:00 AM at 10:00), so
// "That time has passed." shows and "Set reminder" is off. Render at 1280x800.
WhatsNewOnShell { surface: S.surface("available"); menu: "pick"; pick: ({ day: "today", hour: "9", minute: "00", pm: false }) }
