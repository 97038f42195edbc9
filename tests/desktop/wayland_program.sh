#!/bin/sh
# wayland_program.sh PROGRAM: the program on a private headless weston, natively on Wayland
# (QT_QPA_PLATFORM=wayland): its window maps, and Qt's Wayland plugin takes the window's shape
# (the offscreen and other plugins without masks say so on stderr). Status 77 without weston
# or Qt's Wayland plugin.
set -u
program=$1
command -v weston >/dev/null 2>&1 || { echo "weston is not installed" >&2; exit 77; }
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || { echo "Qt's Wayland plugin is not installed" >&2; exit 77; }

run=$(mktemp -d) && chmod 700 "$run"
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null; rm -rf "$run"' EXIT
socket=quimbo-test
XDG_RUNTIME_DIR=$run weston --backend=headless-backend.so --socket=$socket --idle-time=0 >"$run/weston.log" 2>&1 &
weston=$!
tries=0
until [ -S "$run/$socket" ]; do
  tries=$((tries + 1))
  [ $tries -le 200 ] || { cat "$run/weston.log" >&2; echo "weston did not start" >&2; exit 1; }
  sleep 0.05
done

# In the checked build: Qt's Wayland plugin leaves allocations at exit that the leak checker
# cannot even name (the plugin is unloaded by then); this test is about Wayland, not leaks.
out=$(env -u DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" XDG_RUNTIME_DIR=$run WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
      XDG_CONFIG_HOME=$run/config XDG_STATE_HOME=$run/config/state SDL_AUDIODRIVER=dummy QUIMBO_MAPPED_MARK=quit \
      timeout 60 "$program" 2>&1 >/dev/null)
status=$?
[ $status -eq 0 ] || { echo "$out" >&2; echo "the program ended with status $status" >&2; exit 1; }
echo "$out" | grep -Eq '^quimbo-mapped [0-9]+$' || { echo "$out" >&2; echo "the window never mapped" >&2; exit 1; }
if echo "$out" | grep -qi 'does not support setting window masks\|platform plugin'; then
  echo "$out" >&2; echo "not native on Wayland, or not shaped" >&2; exit 1
fi
exit 0
