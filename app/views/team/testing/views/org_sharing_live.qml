// Ines, the Owner, on the sharing tab with the live service. Draw at 1040x820.
OrgPicture { tab: "sharing"; kind: "live" }
