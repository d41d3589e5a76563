// Ines, the Owner, on the general tab with the live service. Draw at 1040x820.
OrgPicture { tab: "general"; kind: "live" }
