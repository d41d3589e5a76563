import QtQuick

// The new-drive sheet: access_everyone.
Sheet { draft: ({ step: "access" }) }
