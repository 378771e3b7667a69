#!/usr/bin/env bash
# A bounded load run on loopback: /api/state of a store with 2,000 people, driven by wrk.
# Prints requests per second, latency percentiles and the program's peak memory.
# Needs the port 127.0.0.1:47822 free; installs wrk when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v wrk >/dev/null || { apt-get install -y -qq wrk >/dev/null; }
bin=${KORVALEN_BIN:-build/korvalen}
home=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/.config/Korvalen"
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
for _ in $(seq 50); do curl -s -o /dev/null http://127.0.0.1:47822/ && break; sleep 0.1; done
token=$(curl -s http://127.0.0.1:47822/ | grep -o 'var TOKEN = "[0-9a-f]*"' | cut -d'"' -f2)
cat > "$home/state.lua" <<LUA
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["X-Token"] = "$token"
wrk.headers["Host"] = "127.0.0.1:47822"
LUA
conns=${CONNECTIONS:-16}
wrk -t$(( conns < 2 ? 1 : 2 )) -c$conns -d${DURATION:-10s} --latency -s "$home/state.lua" \
  http://127.0.0.1:47822/api/state
echo "peak memory: $(grep VmHWM /proc/$pid/status)"
