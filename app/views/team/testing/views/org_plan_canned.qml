// Ines, the Owner, on the plan tab with the canned service. Draw at 1040x820.
OrgPicture { tab: "plan"; kind: "canned" }
