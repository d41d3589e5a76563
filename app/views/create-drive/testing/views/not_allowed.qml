import QtQuick

// The new-drive sheet: not_allowed.
Sheet { draft: ({ phase: { kind: "notAllowed", text: "Ask an Owner or Admin of Team to make one for you.", listed: false } }) }
