import QtQuick

// The new-drive sheet: name.
Sheet { draft: ({ name: "Film" }) }
