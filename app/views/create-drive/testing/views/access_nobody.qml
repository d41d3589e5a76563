import QtQuick

// The new-drive sheet: access_nobody.
Sheet { draft: ({ step: "access", who: "onlyAdded", team: "nobody" }) }
