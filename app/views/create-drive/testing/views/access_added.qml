import QtQuick

// The new-drive sheet: access_added.
Sheet { draft: ({ step: "access", who: "onlyAdded", picked: ["id_bo", "id_gil"], level: "edit" }) }
