// The whole window over the listed drive's Selects as a mosaic. Render at 1280x800.
ListedRoot { selects: true; layout: "mosaic" }
