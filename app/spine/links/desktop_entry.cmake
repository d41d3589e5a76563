# Run by the install (and by a test with -P): writes the copy's desktop entry, naming the program of
# the prefix the copy is installed into, which `cmake --install --prefix` gives only at install
# time. PELK_DESKTOP_ENTRY_IN is the template; the entry goes to
# $DESTDIR<prefix>/PELK_DESKTOP_ENTRY_DIR/pelkdrive.desktop. The Exec value is quoted as desktop
# entries quote, as the program itself writes it for a person's entry.
set(program "${CMAKE_INSTALL_PREFIX}/bin/pelkDrive")
set(reserved FALSE)
foreach(c " " "\t" "\n" "\"" "'" "\\" ">" "<" "~" "|" "&" ";" "$" "*" "?" "#" "(" ")" "`")
  string(FIND "${program}" "${c}" at)
  if(NOT at EQUAL -1)
    set(reserved TRUE)
  endif()
endforeach()
string(REPLACE "%" "%%" exec "${program}")
if(reserved)
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# The string value's own escape of a backslash.
string(REPLACE "\\" "\\\\" PELK_DRIVE_EXEC "${exec}")
configure_file("${PELK_DESKTOP_ENTRY_IN}"
               "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PELK_DESKTOP_ENTRY_DIR}/pelkdrive.desktop" @ONLY)
