// The shell over the listed drive's top folder as a list while things move: the second clip
// uploading from Ana's studio, the sound mix downloading here and the call sheet open on her
// machine; the clip from her studio is selected, the inspector beside the list. Render at 1280x800.
ListedShell {
    live: true
    selected: "A002_C014_0412.mov"
    wantsInspector: true
}
