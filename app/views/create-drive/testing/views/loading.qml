import QtQuick

// The new-drive sheet: loading.
Sheet { draft: ({ phase: { kind: "loading", text: "", listed: false } }) }
