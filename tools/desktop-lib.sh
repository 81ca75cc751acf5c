# Shared by tools/demo.sh and tools/figures.sh (sourced, not run): a local
# devserver, the client's configuration for it, and a virtual desktop.
# The caller sets WORK (its scratch folder), SERVER (the devserver program)
# and PIDS (an array; everything started here is appended for its cleanup).

# start_devserver <name> [devserver arguments...]: sets SOCKET_PORT and
# HTTP_PORT once the server listens; exits with its log when it does not.
start_devserver() {
  local name=$1; shift
  "$SERVER" --data "$WORK/server-data" --domain localhost --port 0 --http-port 0 "$@" \
    >"$WORK/server.out" 2>"$WORK/server.log" &
  local pid=$!
  PIDS+=($pid)
  local ports=""
  for _ in $(seq 1 200); do
    ports=$(grep -m1 '^listening socket=' "$WORK/server.out" 2>/dev/null || true)
    [ -n "$ports" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$ports" ] || { echo "$name: the devserver did not start:" >&2; cat "$WORK/server.log" >&2; exit 1; }
  SOCKET_PORT=$(sed -E 's/.*socket=([0-9]+).*/\1/' <<<"$ports")
  HTTP_PORT=$(sed -E 's/.*http=([0-9]+).*/\1/' <<<"$ports")
}

# client_conf <scramble key> [extra "Key=value" lines...]: the client's
# configuration for that server, on standard output.
client_conf() {
  local key=$1; shift
  cat <<CONF
[Service]
ServerDomain=localhost
BriefService=brief.localhost
UrlService=www.localhost
NewsService=news.localhost
NoteService=note.localhost
EventService=event.localhost
SmsService=sms.localhost
SysService=sys.localhost
NewsCommentGateway=newscomment.localhost
HttpBindUrl=http://127.0.0.1:$HTTP_PORT/JHB/
WebSiteUrl=http://127.0.0.1:$HTTP_PORT/
ScrambleKey=$key
SocketPort=$SOCKET_PORT
HttpBindPort=$HTTP_PORT
CONF
  local line
  for line in "$@"; do echo "$line"; done
}

# start_virtual_desktop <first display number> <last>: Xvfb on the first
# free number, with openbox and a tray host where they are installed;
# exports DISPLAY.
start_virtual_desktop() {
  local n number=""
  for n in $(seq "$1" "$2"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { number=$n; break; }
  done
  [ -n "$number" ] || { echo "no free display number in $1-$2" >&2; exit 1; }
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  PIDS+=($!)
  export DISPLAY=":$number"
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
  if command -v openbox >/dev/null; then
    openbox >"$WORK/openbox.log" 2>&1 &
    PIDS+=($!)
    sleep 1
  fi
  if command -v trayer >/dev/null; then
    trayer --edge bottom --align right --widthtype request --height 24 --transparent false \
      >"$WORK/trayer.log" 2>&1 &
    PIDS+=($!)
    sleep 0.5
  fi
}
