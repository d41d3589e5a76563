// A long right-to-left organization name, an unknown guest limit, at a narrow width. Draw at 720x820.
OrgPicture { tab: "general"; kind: "canned"; orgName: "\u05E1\u05D8\u05D5\u05D3\u05D9\u05D5 \u05D4\u05D2\u05D0\u05D5\u05EA \u05D5\u05D4\u05E9\u05E4\u05DC \u05E9\u05DC \u05D4\u05E0\u05DE\u05DC \u05D4\u05D9\u05E9\u05DF \u05D1\u05E2\u05D9\u05E8"; guestDevices: 0 }
