#!/bin/sh
# Collects what helps find a fault of PELK DRIVE into one archive in the Downloads folder: the
# daemon's and the SMB server's logs, the application's recent log lines, the snapshot the
# application wrote, the drives the daemon serves, the daemon's config without its session token
# and object-store credentials, the versions, and manifest.txt saying what each file is. Prints the
# archive's path and nothing else on standard output; says on standard error why it could not.
#
#   collect-diagnostics.sh [--snapshot FILE] [--redact-paths]
#
# --redact-paths writes the home folder as "~" in everything collected.
set -eu
umask 077

snapshot=
redact=
while [ $# -gt 0 ]; do
  case $1 in
    --snapshot)
      [ $# -ge 2 ] || { echo "--snapshot needs a file" >&2; exit 2; }
      snapshot=$2
      shift 2
      ;;
    --redact-paths) redact=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

[ -n "${HOME:-}" ] || { echo "HOME is not set, so the logs cannot be found" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
copy=$(dirname "$here")
support=${XDG_DATA_HOME:-$HOME/.local/share}/pelkDrive
group=$support/group

# The Downloads folder the desktop names (user-dirs.dirs), else ~/Downloads.
downloads=
dirs=${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs
if [ -r "$dirs" ]; then
  value=$(sed -n 's/^XDG_DOWNLOAD_DIR="\(.*\)"$/\1/p' "$dirs" | tail -n 1)
  case $value in
    '$HOME'/*) downloads=$HOME/${value#\$HOME/} ;;
    /*) downloads=$value ;;
  esac
fi
[ -n "$downloads" ] || downloads=$HOME/Downloads
mkdir -p "$downloads"

work=$(mktemp -d "${TMPDIR:-/tmp}/pelkos-diagnostics.XXXXXX")
trap 'rm -rf "$work"' EXIT
name=pelkDrive-diagnostics-$(date +%Y-%m-%d-%H%M%S)
out=$work/$name
mkdir "$out"

# The last 5 MB of each log is what a fault of today needs.
for log in daemon.log adapter.log; do
  if [ -r "$support/$log" ]; then
    tail -c 5000000 "$support/$log" >"$out/$log"
  else
    echo "no $log in $support" >"$out/$log"
  fi
done

# The application writes its lines to standard error, which the session's journal keeps.
if command -v journalctl >/dev/null 2>&1 &&
  journalctl --user --since=-1d --no-pager -o short-iso >"$work/journal" 2>/dev/null; then
  grep -a 'pelkDrive\[' "$work/journal" | tail -n 5000 >"$out/app.log" || true
  rm -f "$work/journal"
else
  echo "no session journal to read the application's lines from" >"$out/app.log"
fi

if [ -n "$snapshot" ]; then
  cp "$snapshot" "$out/snapshot.txt" 2>/dev/null || echo "the snapshot $snapshot could not be read" >"$out/snapshot.txt"
fi

# The drives the running daemon serves, as the operator's tool lists them.
dev=$copy/bin/pelkos-dev
[ -x "$dev" ] || dev=$(command -v pelkos-dev 2>/dev/null || true)
if [ -n "$dev" ]; then
  "$dev" drives >"$out/drives.txt" 2>&1 || true
else
  echo "pelkos-dev is not installed beside this copy" >"$out/drives.txt"
fi

# The daemon's settings, with every secret's value left out (its name stays, to show it was set).
if [ -r "$group/config" ]; then
  sed -E 's/^([[:space:]]*(export[[:space:]]+)?[A-Za-z0-9_]*(TOKEN|SECRET|PASSWORD|ACCESS_KEY|KEY_ID)[A-Za-z0-9_]*[[:space:]]*)=.*/\1=<removed>/' \
    "$group/config" >"$out/config"
else
  echo "no config in $group" >"$out/config"
fi

{
  if [ -r "$copy/manifest" ]; then
    grep -E '^# (identifier|build|version) ' "$copy/manifest" | sed 's/^# //'
  else
    echo "this copy has no manifest (a build tree, not an installed copy)"
  fi
  echo "copy: $copy"
  uname -srm
  if [ -r /etc/os-release ]; then grep '^PRETTY_NAME=' /etc/os-release || true; fi
  if command -v dpkg-query >/dev/null 2>&1; then
    dpkg-query -W -f '${Package} ${Version}\n' libqt6core6 libqt6quick6 gvfs-backends 2>/dev/null || true
  fi
} >"$out/versions.txt"

# What each file is, for the person who reads the archive before sending it.
{
  echo "What this archive holds. Nothing was sent anywhere: read it, then decide whether to send it."
  echo
  for f in daemon.log adapter.log app.log snapshot.txt drives.txt config versions.txt; do
    [ -e "$out/$f" ] || continue
    case $f in
      daemon.log) what="the last 5 MB of the daemon's log" ;;
      adapter.log) what="the last 5 MB of the SMB server's log" ;;
      app.log) what="the application's lines of the last day, from the session's journal" ;;
      snapshot.txt) what="what the application showed when the archive was made" ;;
      drives.txt) what="the drives the daemon serves" ;;
      config) what="the daemon's settings, each token, secret, password and key left out" ;;
      versions.txt) what="this copy's version, the system and its libraries" ;;
    esac
    printf '%-13s %s\n' "$f" "$what"
  done
  echo
  if [ -n "$redact" ]; then
    echo "File paths: the home folder is written as ~ everywhere."
  else
    echo "File paths: kept as they were."
  fi
} >"$out/manifest.txt"

if [ -n "$redact" ]; then
  for f in "$out"/*; do
    awk -v home="$HOME" '{
      while ((i = index($0, home)) > 0) $0 = substr($0, 1, i - 1) "~" substr($0, i + length(home))
      print
    }' "$f" >"$f.redacted" && mv "$f.redacted" "$f"
  done
fi

archive=$downloads/$name.tar.gz
[ ! -e "$archive" ] || archive=$downloads/$name-$$.tar.gz
tar -czf "$work/archive" -C "$work" "$name"
chmod 600 "$work/archive"
mv "$work/archive" "$archive"
printf '%s\n' "$archive"
