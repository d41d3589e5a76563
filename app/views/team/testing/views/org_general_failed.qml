// The General tab whose load failed, with Try again. Draw at 1040x420.
OrgPicture { tab: "general"; load: "failed" }
