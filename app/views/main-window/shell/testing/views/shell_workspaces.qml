// The shell over the listed drive's top folder with the workspace list dropped beside the rail
// while transfers are under way (so no pill). Render at 1280x800.
ListedShell {
    moving: true
    overlay: "workspaces"
}
