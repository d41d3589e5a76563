# Run by the install's "trust" step (and by a test with -P): lists the copy's programs, with the
# SHA-256 of each, in the root-owned trust file PELK_TRUST_FILE_PATH, so the copy's daemon holds
# its peers to them and lets the copy's application alone add a drive, seal a drive key or open a
# drive with its recovery key. The copy at $DESTDIR<prefix> must be installed already.
#
# The file is shared by every copy on the machine (an administrator's and each person's own), so
# the lines of other copies stay; this copy's lines are written anew (a rebuild changes their
# digests) and lines naming a program that is gone are dropped. It is written beside itself and
# renamed into place, so a daemon never reads half a file.
set(dest "$ENV{DESTDIR}")
set(trust "${dest}${PELK_TRUST_FILE_PATH}")
if(PELK_TRUST_FILE_PATH STREQUAL "")
  message(FATAL_ERROR "This build names no trust file (PELK_INSTALLED_TRUST_FILE is empty); its daemon trusts no copy")
endif()
if(dest STREQUAL "")
  # The daemon reads the file only when root owns it: written by anyone else, it would count for nothing.
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT uid STREQUAL "0")
    message(FATAL_ERROR "The trust file ${PELK_TRUST_FILE_PATH} is the administrator's: run this step with sudo "
                        "(sudo cmake --install <build> --component trust --prefix ${CMAKE_INSTALL_PREFIX})")
  endif()
endif()

# The daemon compares a peer's executable by its resolved path, so the lines name resolved paths.
file(REAL_PATH "${dest}${CMAKE_INSTALL_PREFIX}" staged)
if(dest STREQUAL "")
  set(copy "${staged}")
else()
  file(REAL_PATH "${dest}" dest_real)
  string(LENGTH "${dest_real}" dest_length)
  string(SUBSTRING "${staged}" ${dest_length} -1 copy)
endif()

set(ours "")
set(lines "")
include("${CMAKE_CURRENT_LIST_DIR}/trust_programs.cmake")
foreach(program IN LISTS PELK_TRUST_PROGRAMS)
  string(REPLACE ":" ";" parts "${program}")
  list(GET parts 0 identifier)
  list(GET parts 1 name)
  if(NOT EXISTS "${staged}/bin/${name}")
    message(FATAL_ERROR "${staged}/bin/${name} is missing: install the copy first, then its trust step")
  endif()
  file(SHA256 "${staged}/bin/${name}" digest)
  list(APPEND ours "${copy}/bin/${name}")
  string(APPEND lines "${identifier} ${digest} ${copy}/bin/${name}\n")
endforeach()

set(kept "")
if(EXISTS "${trust}")
  file(STRINGS "${trust}" old)
  foreach(line IN LISTS old)
    if(line MATCHES "^[^ ]+ [0-9a-fA-F]+ (.+)$")
      set(path "${CMAKE_MATCH_1}")
      list(FIND ours "${path}" mine)
      if(mine EQUAL -1 AND EXISTS "${dest}${path}")
        string(APPEND kept "${line}\n")
      endif()
    elseif(line MATCHES "^#")
      string(APPEND kept "${line}\n")
    endif()
  endforeach()
endif()

get_filename_component(folder "${trust}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
     WORLD_EXECUTE)
set(temporary "${trust}.new")
file(WRITE "${temporary}" "${kept}${lines}")
file(CHMOD "${temporary}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${temporary}" "${trust}")
message(STATUS "Trusted: ${copy}'s programs in ${PELK_TRUST_FILE_PATH}")
