import QtQuick

// The new-drive sheet: made_unlisted.
Sheet { draft: ({ step: "review", phase: { kind: "created", text: "", listed: false }, peopleNote: "The drive is made, but the person you picked weren\u2019t added. Add them on its Access.", mountingNote: "PELK DRIVE couldn\u2019t be set to open when this computer starts, so the drive won\u2019t mount then. Turn it on in the drive\u2019s settings to try again." }) }
