// Ines, the Owner, on the plan tab with the live service. Draw at 1040x820.
OrgPicture { tab: "plan"; kind: "live" }
