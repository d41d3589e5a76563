# Where the file-manager step of an install puts the file manager's part: its module in the file
# manager's own folder of modules, the emblems in the system's hicolor theme, and the root-owned
# file naming the copy's pelk-finder. The step installs there, and the application looks there to
# tell whether the step ran; both read these names from here.
pkg_get_variable(PELK_NAUTILUS_EXTENSION_DIR libnautilus-extension-4 extensiondir)
set(PELK_NAUTILUS_MODULE_FILE "libpelkdrive-nautilus.so")
set(PELK_FINDER_PROGRAM_FILE "/etc/pelkDrive/finder-program" CACHE STRING
    "the file naming the pelk-finder the installed file-manager module starts")
set(PELK_SYSTEM_HICOLOR "/usr/share/icons/hicolor" CACHE STRING "the system's hicolor theme, for the emblems")
# One emblem the drawing step makes, relative to the theme; the build waits on it as the drawing's output.
set(PELK_EMBLEM_MARK "48x48@2/emblems/emblem-pelk-remoteUpload-9.png")
