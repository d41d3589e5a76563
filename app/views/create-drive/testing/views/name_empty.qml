import QtQuick

// The new-drive sheet: name_empty.
Sheet { draft: ({ name: "" }) }
