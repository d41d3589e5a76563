# Included by the install's setting scripts (and run by a test with -P through them): writes
# $DESTDIR<prefix>/<relative> with PELK_BUILT_<setting>, or with PELK_<setting> of the environment
# when that is set, trimmed; removes it when the value is empty, so an earlier install's goes too.
# The including script sets `setting`, `relative`, `none` (said when empty) and `said` (said before
# the value).
set(value "${PELK_BUILT_${setting}}")
if(DEFINED ENV{PELK_${setting}})
  set(value "$ENV{PELK_${setting}}")
endif()
string(STRIP "${value}" value)
set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
if(value STREQUAL "")
  file(REMOVE "${file}")
  message(STATUS "${none}")
else()
  file(WRITE "${file}" "${value}\n")
  message(STATUS "${said}: ${value}")
endif()
