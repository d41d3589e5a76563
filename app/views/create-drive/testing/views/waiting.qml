import QtQuick

// The new-drive sheet: waiting.
Sheet { draft: ({ step: "review", phase: { kind: "waiting", text: "Waiting for the network to make Film.", listed: false } }) }
