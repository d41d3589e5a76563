#!/bin/bash
# The module in the real file manager: in a mount namespace of its own the testing module is put in
# the file manager's system folder and the built emblems in a hicolor theme on its data path; the
# file manager opens a folder standing for a drive (pelk-finder's stand-in serves it, each file's
# first word its residency) on a private X server and session bus. The module's debug lines must
# show each file's emblem, a file rewritten as another computer would must get its new emblem within
# the poll, and nothing may be logged as an error. The file manager asks for a selection's menu when
# the selection changes (not when the menu opens), and the context menu then shows a PELK DRIVE
# submenu of pelk-finder's entries: Versions… and Make Online Only are chosen, each reaching the
# application as a link. Screenshots are kept in the work folder for a person to look at. Every
# wait is bounded and ends as soon as its condition holds.
#
# Usage: real_file_manager_test.sh BUILD_DIR WORK_DIR   (as root; exits 77, skipped, otherwise)
set -u
build=$1
work=$2
if [ "$(id -u)" != 0 ]; then echo "skipped: putting the module in the file manager's folder needs root"; exit 77; fi
if [ -z "${PELK_IN_NAMESPACE:-}" ]; then
  rm -rf "$work" && mkdir -p "$work"
  PELK_IN_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

failed=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failed=1; }
# Waits up to $1 seconds for the command to succeed.
within() {
  local bound=$(( $(date +%s) + $1 )); shift
  until "$@"; do [ "$(date +%s)" -gt "$bound" ] && return 1; sleep 0.1; done
}

extensions=$(pkg-config --variable=extensiondir libnautilus-extension-4)
mkdir -p "$work/modules" "$work/share/icons" "$work/home"
cp "$build/extensions/finder/libpelkdrive-nautilus-testing.so" "$work/modules/"
cp -r "$build/extensions/finder/emblems" "$work/share/icons/hicolor"
cp /usr/share/icons/hicolor/index.theme "$work/share/icons/hicolor/"
mount --bind "$work/modules" "$extensions" || { echo "FAILED: the module cannot be put in $extensions"; exit 1; }

top="$work/drives/0123456789abcdefghjkmnpqrs"
mkdir -p "$top"
echo cached >"$top/Budget.ods"
echo cloud >"$top/Holiday photo.jpg"
echo pinned >"$top/Notes.txt"
echo cloud >"$top/Report draft.odt"
topUri="file://$top"

Xvfb -displayfd 3 -screen 0 1100x700x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
within 30 grep -q '[0-9]' "$work/display" || { echo "FAILED: no X server"; kill "$xvfb"; umount "$extensions"; exit 1; }
display=$(tr -dc 0-9 <"$work/display")
log="$work/file-manager.log"
# The session ends with the file manager, which is asked to quit once the quit file appears; the
# session's bus and the services it started end with it.
# GSK_RENDERER=cairo: the X server has no graphics card, and through the GL renderer's software
# rasteriser no window came within the wait on two cores kept busy by other work.
env DISPLAY=":$display" HOME="$work/home" XDG_DATA_DIRS="$work/share:/usr/share" GTK_A11Y=none NO_AT_BRIDGE=1 GSK_RENDERER=cairo \
  G_MESSAGES_DEBUG=pelkDrive PELK_STANDIN_ROOT="$top" PELK_STANDIN_HEARD="$work/heard" \
  dbus-run-session -- bash -c 'nautilus --new-window "$1" & until [ -e "$2" ]; do sleep 0.1; done; nautilus -q; wait' \
  session "$top" "$work/quit" >"$log" 2>&1 &
session=$!

emblem() { grep -q "pelkDrive-DEBUG.*emblem $1 on $topUri/$2\$" "$log"; }
shown() { emblem pelk-cached Budget.ods && emblem pelk-cloud 'Holiday%20photo.jpg' && emblem pelk-pinned Notes.txt &&
          emblem pelk-cloud 'Report%20draft.odt'; }
if within 60 shown; then pass "each file carries its emblem"; else fail "the files' emblems: $(grep -c emblem "$log") lines"; fi
sleep 1  # the window draws what it was given; the picture is for a person, not a condition
DISPLAY=":$display" "$build/tools/screen-picture/screen-picture" "$work/shown.png" >/dev/null 2>&1

echo cached >"$top/Report draft.odt"
if within 10 emblem pelk-cached 'Report%20draft.odt'; then pass "a changed file gets its new emblem within the poll"
else fail "the changed file kept its emblem"; fi
sleep 1
DISPLAY=":$display" "$build/tools/screen-picture/screen-picture" "$work/changed.png" >/dev/null 2>&1

# The pointer selects one file, kept offline, where the window first lays it out (the fourth of the
# row, at the window's top left with no window manager), then opens its context menu and the PELK
# DRIVE submenu at the menu's end.
pointer() { DISPLAY=":$display" xdotool "$@"; }
menus() { grep -c '^menu	' "$work/heard"; }
pointer mousemove 640 125 click 1
if within 10 grep -qx "menu	1	$topUri/Notes.txt" "$work/heard"; then pass "the selection's menu is asked of pelk-finder"
else fail "no menu asked for the selected file"; fi
pointer click 3
sleep 1  # the pictures are for a person; the checks are on the lines heard
DISPLAY=":$display" "$build/tools/screen-picture/screen-picture" "$work/menu.png" >/dev/null 2>&1
# PELK DRIVE is the menu's last group but Properties, where the menu opened at the pointer lays it.
pointer mousemove 700 475 click 1
sleep 1
DISPLAY=":$display" "$build/tools/screen-picture/screen-picture" "$work/submenu.png" >/dev/null 2>&1
# Its last entry, Versions…, hands the file to the application.
pointer mousemove 693 244 click 1
if within 10 grep -qx "activate	showVersions	$topUri/Notes.txt" "$work/heard" &&
   within 10 grep -q "^open	pelkdrive://versions?token=.*&path=%2FNotes.txt\$" "$work/heard"; then
  pass "Versions… hands the file to the application"
else fail "Versions… did not reach the application"; fi
# Make Online Only asks the application first, for the one file and without a figure (the stand-in
# gives no held bytes).
pointer mousemove 640 125 click 3
sleep 1
pointer mousemove 700 475 click 1
sleep 1
pointer mousemove 716 212 click 1
if within 10 grep -qx "activate	freeUpSpace	$topUri/Notes.txt" "$work/heard" &&
   within 10 grep -q "^open	pelkdrive://confirm-online-only?token=[0-9A-F-]*&name=Notes.txt\$" "$work/heard"; then
  pass "Make Online Only asks the application first"
else fail "Make Online Only asked nothing"; fi

grep -qx "begin	$topUri" "$work/heard" && pass "the shown folder is observed" || fail "no begin for the shown folder"
grep -qx "request	$topUri" "$work/heard" && fail "the drive's top was forwarded" || pass "the drive's top is not forwarded"
if grep -q 'pelk-finder-standin error' "$log"; then fail "error lines: $(grep 'pelk-finder-standin error' "$log" | head -3)"
else pass "no error line"; fi

touch "$work/quit"
within 30 bash -c "! kill -0 $session 2>/dev/null" || { fail "the file manager did not quit"; kill "$session"; }
wait "$session" 2>/dev/null
kill "$xvfb"
wait "$xvfb" 2>/dev/null
umount "$extensions"
[ "$failed" = 0 ] || { echo "--- the file manager's log:"; grep -a 'pelk' "$log" | tail -20; }
exit "$failed"
