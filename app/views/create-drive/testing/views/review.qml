import QtQuick

// The new-drive sheet: review.
Sheet { draft: ({ step: "review", who: "onlyAdded", picked: ["id_bo"], level: "view", mounting: { mountNow: true, signIn: true, startUp: false } }) }
