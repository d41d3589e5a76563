// Ines, the Owner, on the sharing tab with the canned service. Draw at 1040x820.
OrgPicture { tab: "sharing"; kind: "canned" }
