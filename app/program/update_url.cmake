# Run by the install (and by a test with -P): writes $DESTDIR<prefix>/share/pelkDrive/update-url
# with PELK_BUILT_UPDATE_URL, or with PELK_UPDATE_URL of the environment when that is set; removes
# it when the address is empty.
set(setting UPDATE_URL)
set(relative share/pelkDrive/update-url)
set(none "No update feed set: the copy offers no updates")
set(said "Update feed")
include(${CMAKE_CURRENT_LIST_DIR}/setting_file.cmake)
