// A Member invited by the Owner, the answer back. Draw at 688x560.
InvitePicture { role: "member"; email: "sam@tidewater.example"; sent: "Invited sam@tidewater.example. They sign in with that address, then you approve their device here." }
