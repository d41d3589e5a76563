import QtQuick

// The new-drive sheet: colour.
Sheet { draft: ({ step: "colour", colour: "sage" }) }
