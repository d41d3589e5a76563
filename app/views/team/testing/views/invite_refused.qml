// An Admin's invite refused: the sentence with the caution mark, the choices kept. Draw at 688x560.
InvitePicture { viewer: "owner"; role: "admin"; email: "theo.new@tidewater.example"; sent: "Only the Owner invites an Admin. Nobody was invited."; refused: true }
