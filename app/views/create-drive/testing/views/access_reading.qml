import QtQuick

// The new-drive sheet: access_reading.
Sheet { draft: ({ step: "access", who: "onlyAdded", team: "reading" }) }
