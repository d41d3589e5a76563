// A Guest composed by the Owner: one drive at Can view, one at None, for 1 year. Draw at 688x820.
InvitePicture { role: "guest"; email: "mara@harbourlight.example"; picks: ({ "drive-harbour-films": 1, "drive-ledger": 0 }); term: 365 }
