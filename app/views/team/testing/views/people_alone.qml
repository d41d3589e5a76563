// A team of one, Ines the Owner: the empty-state well with its Invite over her single row. Draw at 1040x320.
PeoplePicture { only: "id_ines" }
