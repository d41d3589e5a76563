import QtQuick

// The new-drive sheet: name_problem.
Sheet { draft: ({ name: "film", problem: "Team already has a drive called film. Pick another name." }) }
