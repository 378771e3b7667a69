#!/usr/bin/env bash
# A bounded load run on loopback: /api/state of a store with 2,000 people, and the main page asked
# for as Chromium asks (offering compression), driven by wrk at 1 and at 64 connections, beside
# nginx serving the very same bytes from files on another port, in one run. Prints requests per second, mean latency and CPU time per request of both, their ratios,
# and Korvalen's peak memory during the 64-connection run.
#
# Needs the fixed port 127.0.0.1:47822, so it runs in a private network namespace of its own
# (root: it re-enters itself through unshare -n). Installs nginx and wrk when missing.
# DURATION (default 10s) sets the length of each of the four runs; KORVALEN_BIN the program.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${KORVALEN_LOAD_NETNS:-}" ]; then
  exec unshare -n sh -c "ip link set lo up && KORVALEN_LOAD_NETNS=1 exec bash '$PWD/scripts/load.sh'"
fi

nginx=$(command -v nginx || echo /usr/sbin/nginx)
if ! command -v wrk >/dev/null || [ ! -x "$nginx" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wrk nginx-light \
    >/dev/null
fi
bin=${KORVALEN_BIN:-build/korvalen}
duration=${DURATION:-10s}
home=$(mktemp -d)
chmod 755 "$home"
pid=""
npid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$npid" ] && kill "$npid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

mkdir -p "$home/.config/Korvalen" "$home/www/api"
python3 - "$home/.config/Korvalen/settings.json" <<'PY'
import json, sys
kinds = ["yahrzeit", "birthday", "wedding", "other"]
people = [{"id": "%016x" % i, "name": "שם %d" % i, "kind": kinds[i % 4],
           "day": 1 + i % 29, "month": 1 + i % 12, "year": 5700 + i % 80} for i in range(2000)]
json.dump({"accepted": True, "people": people, "days": [7, 1, 0], "hour": 9},
          open(sys.argv[1], "w"), ensure_ascii=False)
PY
HOME=$home XDG_CONFIG_HOME= XDG_CACHE_HOME= PATH=/usr/bin:/bin KORVALEN_BROWSER=/nonexistent \
  "$bin" --background &
pid=$!
for _ in $(seq 100); do curl -s -o /dev/null http://127.0.0.1:47822/ && break; sleep 0.1; done
token=$(curl -s http://127.0.0.1:47822/ | grep -o 'var TOKEN = "[0-9a-f]*"' | cut -d'"' -f2)
curl -s -X POST -H "X-Token: $token" -d '{}' -o "$home/www/api/state" \
  http://127.0.0.1:47822/api/state
chromium_encodings="gzip, deflate, br, zstd"
encoding=$(curl -s -o "$home/www/index.html" -w '%header{content-encoding}' \
  -H "Accept-Encoding: $chromium_encodings" http://127.0.0.1:47822/)
echo "main page: $(stat -c %s "$home/www/index.html") bytes, content-encoding: [${encoding}]"

# nginx on its own port, serving the same bytes as a static file (GET; the method does not matter
# for the bytes on the wire).
cat >"$home/nginx.conf" <<CONF
user $(id -un);
worker_processes 2;
daemon off;
pid $home/nginx.pid;
error_log $home/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path $home/tmp; proxy_temp_path $home/tmp; fastcgi_temp_path $home/tmp;
  uwsgi_temp_path $home/tmp; scgi_temp_path $home/tmp;
  server {
    listen 127.0.0.1:47823;
    root $home/www;
    default_type application/json;
    location = / { default_type "text/html; charset=utf-8"; }
  }
}
CONF
mkdir -p "$home/tmp"
"$nginx" -c "$home/nginx.conf" &
npid=$!
for _ in $(seq 50); do curl -s -o /dev/null http://127.0.0.1:47823/api/state && break; sleep 0.1; done
if curl -s http://127.0.0.1:47823/api/state | cmp -s - "$home/www/api/state" &&
  curl -s -X POST -H "X-Token: $token" -d '{}' http://127.0.0.1:47822/api/state |
  cmp -s - "$home/www/api/state"; then
  echo "same bytes: yes ($(stat -c %s "$home/www/api/state") bytes)"
else
  echo "same bytes: NO"
fi

cat >"$home/page.lua" <<LUA
wrk.headers["Accept-Encoding"] = "$chromium_encodings"
wrk.headers["Host"] = "127.0.0.1:47822"
LUA
cat >"$home/state.lua" <<LUA
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["X-Token"] = "$token"
wrk.headers["Host"] = "127.0.0.1:47822"
LUA

# CPU ticks (user + system) of a process and its children threads.
ticks() {
  local total=0 p
  for p in "$@"; do
    read -r -a f <"/proc/$p/stat"
    total=$((total + f[13] + f[14]))
  done
  echo "$total"
}
nginxPids() { echo "$npid" $(pgrep -P "$npid" || true); }

# run NAME CONNECTIONS URL [SCRIPT] -> "requests/s latency(ms) cpu(ms)/request"
run() {
  local conns=$2 url=$3 script=${4:-} out before after pids rps lat reqs
  if [ "$1" = korvalen ]; then pids=$pid; else pids=$(nginxPids); fi
  before=$(ticks $pids)
  out=$(wrk -t$((conns < 2 ? 1 : 2)) -c"$conns" -d"$duration" ${script:+-s "$script"} "$url")
  grep -E "Non-2xx|Socket errors" <<<"$out" | sed "s/^/  $1: /" >&2 || true
  after=$(ticks $pids)
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  reqs=$(awk '/requests in/ {print $1}' <<<"$out")
  lat=$(awk '/^ +Latency/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  local hz
  hz=$(getconf CLK_TCK)
  echo "$rps $lat $(awk -v t=$((after - before)) -v n="$reqs" -v hz="$hz" 'BEGIN {printf "%.3f", t * 1000 / hz / n}')"
}

printf '%-6s %-9s %12s %12s %14s\n' conns server "requests/s" "latency ms" "cpu ms/req"
declare -A r
for c in 1 64; do
  if [ "$c" = 64 ]; then echo 5 >"/proc/$pid/clear_refs"; fi # peak memory of this run only
  r[k$c]=$(run korvalen "$c" http://127.0.0.1:47822/api/state "$home/state.lua")
  [ "$c" = 64 ] && hwm=$(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")
  r[n$c]=$(run nginx "$c" http://127.0.0.1:47823/api/state)
  read -r krps klat kcpu <<<"${r[k$c]}"
  read -r nrps nlat ncpu <<<"${r[n$c]}"
  printf '%-6s %-9s %12s %12s %14s\n' "$c" korvalen "$krps" "$klat" "$kcpu"
  printf '%-6s %-9s %12s %12s %14s\n' "$c" nginx "$nrps" "$nlat" "$ncpu"
  awk -v k="$krps" -v n="$nrps" -v kc="$kcpu" -v nc="$ncpu" -v c="$c" 'BEGIN {
    printf "  %s connection(s): time per request %.2fx nginx'"'"'s; cpu per request %.2fx\n",
      c, n / k, (nc > 0 ? kc / nc : 0) }'
done
echo "korvalen peak memory during the 64-connection run: $hwm"

echo "main page, with Chromium's Accept-Encoding:"
for c in 1 64; do
  read -r krps klat kcpu <<<"$(run korvalen "$c" http://127.0.0.1:47822/ "$home/page.lua")"
  read -r nrps nlat ncpu <<<"$(run nginx "$c" http://127.0.0.1:47823/ "$home/page.lua")"
  printf '%-6s %-9s %12s %12s %14s\n' "$c" korvalen "$krps" "$klat" "$kcpu"
  printf '%-6s %-9s %12s %12s %14s\n' "$c" nginx "$nrps" "$nlat" "$ncpu"
  awk -v k="$krps" -v n="$nrps" -v c="$c" 'BEGIN {
    printf "  %s connection(s): time per request %.2fx nginx'"'"'s\n", c, n / k }'
done
