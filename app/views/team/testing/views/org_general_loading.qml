// The General tab while the organization loads, offline with nothing loaded yet. Draw at 1040x520.
OrgPicture { tab: "general"; load: "loading"; online: false }
