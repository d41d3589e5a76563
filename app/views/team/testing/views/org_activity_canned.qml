// Ines, the Owner, on the activity tab with the canned service. Draw at 1040x820.
OrgPicture { tab: "activity"; kind: "canned" }
