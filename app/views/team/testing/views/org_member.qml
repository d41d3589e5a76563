// A Member asks for General: People alone, no sidebar. Draw at 1040x520.
OrgPicture { tab: "general"; role: "member" }
