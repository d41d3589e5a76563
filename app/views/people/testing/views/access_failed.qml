// A load that failed, with Try again. Draw at 1040x440.
AccessPicture { viewer: "owner"; state_: "failed"; act: ""; online: true }
