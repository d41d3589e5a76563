// The sheet as it opens for an Admin: no address, Member chosen, Send waiting. Draw at 688x520.
InvitePicture { viewer: "admin" }
