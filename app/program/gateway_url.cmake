# Run by the install (and by a test with -P): writes $DESTDIR<prefix>/Resources/gateway-url with
# PELK_BUILT_GATEWAY_URL, or with PELK_GATEWAY_URL of the environment when that is set; removes
# it when the address is empty.
set(setting GATEWAY_URL)
set(relative Resources/gateway-url)
set(none "No gateway set: the copy says that no server is set")
set(said "Gateway")
include(${CMAKE_CURRENT_LIST_DIR}/setting_file.cmake)
