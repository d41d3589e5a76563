// The whole window over the listed drive's top folder as a list. Render at 1280x800.
ListedRoot {}
