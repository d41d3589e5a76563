// Ines, the Owner, on the activity tab with the live service. Draw at 1040x820.
OrgPicture { tab: "activity"; kind: "live" }
