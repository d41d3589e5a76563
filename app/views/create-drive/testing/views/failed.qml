import QtQuick

// The new-drive sheet: failed.
Sheet { draft: ({ step: "review", phase: { kind: "failed", text: "Team already has a drive called Film. Pick another name. Nothing changed.", listed: false } }) }
