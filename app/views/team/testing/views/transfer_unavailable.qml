// The sheet this version opens from Plan: both notices, no Admin row, the key disabled. Draw at 688x400.
TransferPicture {}
