# Run by the install (and by a test with -P): writes $DESTDIR<prefix>/Resources/gateway-url with
# PELK_BUILT_GATEWAY_URL, or with PELK_GATEWAY_URL of the environment when that is set; removes
# it when the address is empty.
set(url "${PELK_BUILT_GATEWAY_URL}")
if(DEFINED ENV{PELK_GATEWAY_URL})
  set(url "$ENV{PELK_GATEWAY_URL}")
endif()
string(STRIP "${url}" url)
set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Resources/gateway-url")
if(url STREQUAL "")
  file(REMOVE "${file}")
  message(STATUS "No gateway set: the copy says that no server is set")
else()
  file(WRITE "${file}" "${url}\n")
  message(STATUS "Gateway: ${url}")
endif()
