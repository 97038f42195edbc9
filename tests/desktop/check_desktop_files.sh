#!/bin/sh
# check_desktop_files.sh WHAT TREE "SIZES": one check of the installed tree TREE (a prefix).
# Status 0: good; 1: bad (with a line saying why); 77: the validator is not installed.
set -u
what=$1 tree=$2 sizes=$3
share=$tree/share
fail() { echo "$*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed" >&2; exit 77; }; }

case $what in
icons)
  for n in $sizes; do
    png=$share/icons/hicolor/${n}x$n/apps/quimbo.png
    [ -f "$png" ] || fail "no $png"
    # The PNG header: width and height as 32-bit big-endian numbers at bytes 16 and 20.
    set -- $(od -An -tu1 -j16 -N8 "$png")
    [ $(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 )) -eq "$n" ] || fail "$png is not $n wide"
    [ $(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 )) -eq "$n" ] || fail "$png is not $n high"
  done
  svg=$share/icons/hicolor/scalable/apps/quimbo.svg
  [ -f "$svg" ] || fail "no $svg"
  grep -q '<svg' "$svg" || fail "$svg is no SVG"
  ;;
metainfo)
  need appstreamcli
  set -- "$share"/metainfo/*.metainfo.xml
  [ -f "$1" ] || fail "no metainfo file"
  appstreamcli validate --no-net "$1" || fail "appstreamcli refuses $1"
  grep -q '<launchable type="desktop-id">quimbo.desktop</launchable>' "$1" || fail "the metainfo names no quimbo.desktop"
  [ "$(grep -c '<screenshot' "$1")" -ge 2 ] || fail "the metainfo has no screenshots"
  ;;
desktop_entry)
  need desktop-file-validate
  entry=$share/applications/quimbo.desktop
  [ -f "$entry" ] || fail "no $entry"
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  grep -q '^MimeType=.*application/x-quimbo-playlist;' "$entry" || fail "the entry does not open playlist files"
  # The other players' lists and cue sheets open as a Load reads them.
  for type in audio/x-mpegurl audio/mpegurl application/vnd.apple.mpegurl audio/x-scpls application/xspf+xml \
      application/x-cue; do
    grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || fail "the entry does not open $type"
  done
  ;;
mime_type)
  need update-mime-database
  tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/mime/packages" && cp "$share/mime/packages/quimbo.xml" "$tmp/mime/packages/" || fail "no MIME package"
  update-mime-database "$tmp/mime" || fail "update-mime-database refuses the package"
  grep -q '^60:application/x-quimbo-playlist:\*\.pla$' "$tmp/mime/globs2" || fail "*.pla is not the playlist type"
  ;;
man_page)
  need groff
  page=$share/man/man1/quimbo.1.gz
  [ -f "$page" ] || fail "no $page"
  warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || fail "groff: $warnings"
  [ -z "$warnings" ] || fail "groff: $warnings"
  text=$(gzip -dc "$page" | sed 's/\\-/-/g')  # roff's \- is a plain minus
  for option in help version enqueue play pause play-pause stop next previous new-instance; do
    printf '%s' "$text" | grep -q -- "--$option" || fail "the manual page lacks --$option"
  done
  for word in KEYS FILES XDG_DATA_HOME Ctrl+Q Delete; do
    printf '%s' "$text" | grep -q -- "$word" || fail "the manual page lacks $word"
  done
  ;;
*) fail "unknown check $what" ;;
esac
