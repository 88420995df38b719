#!/bin/sh
# Runs a test as under a screen reader: on an X display of its own (Xvfb), in a D-Bus session of
# its own with the accessibility bus, the toolkit's accessibility bridge on. The toolkit then
# dispatches its accessibility events, as it does for a screen reader.
# Usage: with_accessibility_bus.sh <home> <bus launcher> <test command...>
set -e
home="$1"; shift
launcher="$1"; shift
rm -rf "$home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/.run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 TARVICO_ACCESSIBILITY_BUS=1
# The X server picks a free display itself and writes its number once it is ready.
exec dbus-run-session -- sh -c '
    home=$1; launcher=$2; shift 2
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
    xvfb=$!
    tries=0
    while [ ! -s "$home/display" ] && [ $tries -lt 100 ]; do sleep 0.1; tries=$((tries + 1)); done
    [ -s "$home/display" ] || { echo "Xvfb did not start" >&2; kill "$xvfb" 2>/dev/null; exit 1; }
    export DISPLAY=":$(head -n 1 "$home/display")"
    "$launcher" --launch-immediately >/dev/null 2>&1 &
    bus=$!
    status=0
    "$@" || status=$?
    kill "$bus" "$xvfb" 2>/dev/null || true
    exit "$status"' sh "$home" "$launcher" "$@"
