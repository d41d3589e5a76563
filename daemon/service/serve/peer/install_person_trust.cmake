# Run by a copy's install (and by a test with -P): a person's own copy, installed in their home,
# has no administrator to run the trust step, so where the administrator's trust file
# PELK_TRUST_FILE_PATH is not there the install lists the copy's programs, with the SHA-256 of each,
# in the person's trust file ${XDG_CONFIG_HOME:-$HOME/.config}/pelkDrive/trust: the file the copy's
# daemon holds its peers to where the administrator's is not. It is written anew on every install
# (a rebuild changes the digests), 0600 in a 0700 folder, beside itself and renamed into place, so
# a daemon never reads half a file. A staged install (DESTDIR) is no one's copy yet and writes none.
set(dest "$ENV{DESTDIR}")
set(home "$ENV{HOME}")
if(PELK_TRUST_FILE_PATH STREQUAL "" OR NOT dest STREQUAL "" OR home STREQUAL "")
  return()
endif()

file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" copy)
file(REAL_PATH "${home}" home_real)
string(FIND "${copy}" "${home_real}/" at)
if(NOT at EQUAL 0)
  return()  # an administrator's copy: the trust step lists it
endif()
if(EXISTS "${PELK_TRUST_FILE_PATH}" OR IS_SYMLINK "${PELK_TRUST_FILE_PATH}")
  message(STATUS "The administrator's trust file ${PELK_TRUST_FILE_PATH} holds this computer's trust, so the copy "
                 "is trusted once it is listed there: sudo cmake --install <build> --component trust --prefix "
                 "${CMAKE_INSTALL_PREFIX}")
  return()
endif()
# The daemon takes the file only as its own user's: an install run as someone else (sudo keeping
# HOME) would write one that counts for nothing.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND stat -c %u "${home_real}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL owner)
  message(STATUS "No trust file of yours written: ${home} is not the home of the user installing (uid ${uid})")
  return()
endif()

set(config "$ENV{XDG_CONFIG_HOME}")
if(config STREQUAL "")
  set(config "${home}/.config")
endif()
set(folder "${config}/pelkDrive")
set(trust "${folder}/trust")
if(IS_SYMLINK "${folder}")
  message(FATAL_ERROR "${folder} is a symbolic link: the daemon trusts no file in it")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/trust_programs.cmake")
set(lines "")
foreach(program IN LISTS PELK_TRUST_PROGRAMS)
  string(REPLACE ":" ";" parts "${program}")
  list(GET parts 0 identifier)
  list(GET parts 1 name)
  if(NOT EXISTS "${copy}/bin/${name}")
    message(FATAL_ERROR "${copy}/bin/${name} is missing: install the copy first, then its trust file")
  endif()
  file(SHA256 "${copy}/bin/${name}" digest)
  string(APPEND lines "${identifier} ${digest} ${copy}/bin/${name}\n")
endforeach()

# The folder is narrowed before the file is written in it, so no one else sees the file at any moment.
file(MAKE_DIRECTORY "${folder}")
file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(temporary "${trust}.new")
file(WRITE "${temporary}" "${lines}")
file(CHMOD "${temporary}" PERMISSIONS OWNER_READ OWNER_WRITE)
file(RENAME "${temporary}" "${trust}")
message(STATUS "Trusted: ${copy}'s programs in your ${trust}")
