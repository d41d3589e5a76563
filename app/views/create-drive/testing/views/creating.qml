import QtQuick

// The new-drive sheet: creating.
Sheet { draft: ({ step: "review", phase: { kind: "creating", text: "", listed: false } }) }
