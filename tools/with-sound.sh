#!/usr/bin/env bash
# Runs a command with a sound output. Where no sound server answers (a build
# machine, CI), a private PulseAudio server with a null sink is started for the
# command and stopped afterwards, so the real playback path is exercised. The
# server, and pactl asking it, have a home folder of their own: what they
# write there (a cookie) never lands in the command's home.
set -uo pipefail

if pactl info >/dev/null 2>&1 || ! command -v pulseaudio >/dev/null; then
  exec "$@"
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
mkdir "$runtime/home"
export XDG_RUNTIME_DIR=$runtime
HOME=$runtime/home pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
  >"$runtime/pulse.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  HOME=$runtime/home pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
HOME=$runtime/home pactl info >/dev/null 2>&1 || { echo "with-sound: no sound server started:"; cat "$runtime/pulse.log"; }

"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$runtime"
exit $status
