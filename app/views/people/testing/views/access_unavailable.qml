// A gateway without the people route. Draw at 1040x540.
AccessPicture { viewer: "owner"; state_: "unavailable"; act: ""; online: true }
