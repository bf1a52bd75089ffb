# Sourced by scripts/test and scripts/demo: a throw-away Wine prefix and HOME
# inside the build tree, Wine's services started once with their output sent
# away (they keep inherited pipes open otherwise), and a virtual display.
#   wine_env_start DIR   sets WINEPREFIX, HOME, DISPLAY and starts all that
#   wine_env_stop        ends every Wine process of the prefix and Xvfb

wine_env_start() {
  local root=$1
  rm -rf "$root"
  mkdir -p "$root/home"
  export WINEPREFIX="$root/prefix" HOME="$root/home" WINEDEBUG=-all WINEARCH=win64
  # No Mono/Gecko install prompts; and no winemenubuilder, which Wine starts
  # after a shortcut is saved on the desktop: it would inherit the saving
  # program's current folder (holding it against removal for a while) and
  # write menu entries into HOME.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local display_number=$(( 90 + RANDOM % 400 ))
  while [ -e "/tmp/.X11-unix/X$display_number" ]; do display_number=$((display_number + 1)); done
  Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  ZET_XVFB_PID=$!
  export DISPLAY=":$display_number"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
  # The first Wine process creates the prefix and starts Wine's services;
  # they inherit nothing of ours this way. Both waits are bounded: a prefix
  # tool that lingers must not hold the whole run.
  wineserver -p >/dev/null 2>&1 || true
  timeout 180 wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  timeout 60 wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${ZET_XVFB_PID:-}" ]; then kill "$ZET_XVFB_PID" 2>/dev/null || true; wait "$ZET_XVFB_PID" 2>/dev/null || true; fi
  ZET_XVFB_PID=
}
