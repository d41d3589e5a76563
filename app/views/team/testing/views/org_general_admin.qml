// An Admin on the General tab with the live service: the name as text, no stepper. Draw at 1040x820.
OrgPicture { tab: "general"; role: "admin" }
