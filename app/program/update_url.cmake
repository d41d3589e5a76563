# Run by the install (and by a test with -P): writes $DESTDIR<prefix>/share/pelkDrive/update-url
# with PELK_BUILT_UPDATE_URL, or with PELK_UPDATE_URL of the environment when that is set; removes
# it when the address is empty.
set(url "${PELK_BUILT_UPDATE_URL}")
if(DEFINED ENV{PELK_UPDATE_URL})
  set(url "$ENV{PELK_UPDATE_URL}")
endif()
string(STRIP "${url}" url)
set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/pelkDrive/update-url")
if(url STREQUAL "")
  file(REMOVE "${file}")
  message(STATUS "No update feed set: the copy offers no updates")
else()
  file(WRITE "${file}" "${url}\n")
  message(STATUS "Update feed: ${url}")
endif()
