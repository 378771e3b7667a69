#!/usr/bin/env python3
"""Smoke test of the real Korvalen.exe under Wine, from a Linux client on 127.0.0.1:47822.

Run by scripts/windows-test.sh inside a private network namespace, with a display (Xvfb), a
scratch HOME and WINEPREFIX already made, and xdotool to find, close and click windows.
Arguments: the paths of Korvalen.exe, of the relay and of the same program as version 0.9.0.
Covers the port with its host and token rules, a saved date, the Word calendar under its Hebrew
name, the message box of a sample notice, a second start, /api/quit, the hand-over to a new
version, the tray icon's menu, and autostart with uninstall (reg.exe, cmd.exe).
"""
import glob
import http.client
import json
import os
import re
import subprocess
import sys
import time

EXE = sys.argv[1]
# Every request goes through a relay under Wine: the program serves Windows processes of its own
# account only, and this Linux client is none.
RELAY = sys.argv[2]
# The same program under version 0.9.0, for the hand-over.
OLD_EXE = sys.argv[3]
RELAY_PORT = 47900
HOME = os.environ["HOME"]
PREFIX = os.environ["WINEPREFIX"]
HOST = "127.0.0.1:47822"
failures = []
passed = 0


def check(ok, what):
    global passed
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if ok:
        passed += 1
    else:
        failures.append(what)


def request(method, path, body=None, token=None, host=HOST, port=RELAY_PORT, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    headers = {"Host": host, **(headers or {})}
    if token is not None:
        headers["X-Token"] = token
    if body is not None:
        headers["Content-Type"] = "application/json"
    conn.request(method, path, body=body.encode() if body is not None else None, headers=headers)
    res = conn.getresponse()
    data = res.read()
    conn.close()
    return res.status, data


def wait_for(cond, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if cond():
            return True
        time.sleep(0.2)
    return cond()


def exit_code(proc, limit):
    """The process's exit code once it has ended, or None (and it is killed) after limit s."""
    try:
        return proc.wait(limit)
    except subprocess.TimeoutExpired:
        proc.kill()
        return None


def answering():
    try:
        return request("GET", "/")[0] == 200
    except OSError:
        return False


def windows_named(name):
    r = subprocess.run(["xdotool", "search", "--name", "^" + name + "$"],
                       capture_output=True, text=True)
    return r.stdout.split()


def start(*args):
    return subprocess.Popen(["wine", EXE, *args], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


relay = subprocess.Popen(["wine", RELAY, str(RELAY_PORT), "47822"], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
first = start("--background")
check(wait_for(answering, 60), "answers on 127.0.0.1:47822")

status, page = request("GET", "/")
m = re.search(rb'var TOKEN = "([0-9a-f]+)"', page)
token = m.group(1).decode() if m else ""
check(len(token) == 48, "the main page carries a 48-digit token")
check(request("GET", "/", host="localhost:47822")[0] == 403, "another Host is refused")
check(request("GET", "/", port=47822) == (403, b"forbidden\n"),
      "a client that is no process of this account is refused, pages included")
check(request("POST", "/api/state", body="{}")[0] == 403, "a call without the token is refused")
check(request("POST", "/api/state", body="{}", token="0" * 48)[0] == 403,
      "a call with a wrong token is refused")
check(request("GET", "/api/state", token=token)[0] == 405, "a call must be a POST")
status, body = request("POST", "/api/state", body="{}", token=token)
check(status == 200, "the state with the token")
state = json.loads(body)

# A date saved: %APPDATA%\Korvalen\settings.json.
person = {"name": "אברהם בן שרה", "kind": "yahrzeit", "day": 3, "month": 7, "year": 5760}
status, body = request("POST", "/api/person", body=json.dumps(person), token=token)
check(status == 200, "/api/person saves")
files = [f for f in glob.glob(os.path.join(PREFIX, "drive_c/users/*/AppData/Roaming/Korvalen/settings.json"))]
check(len(files) == 1, "settings.json in %APPDATA%\\Korvalen")
if files:
    saved = json.load(open(files[0], encoding="utf-8"))
    check([p["name"] for p in saved.get("people", [])] == ["אברהם בן שרה"],
          "settings.json holds the saved date")

# A place chosen: every yahrzeit then shows when its candle is lit, in the computer's own zone.
settings = {"days": [7, 1, 0], "hour": 9, "place": "jerusalem"}
status, body = request("POST", "/api/settings", body=json.dumps(settings), token=token)
check(status == 200, "the place is stored")
status, body = request("POST", "/api/state", body="{}", token=token)
candles = [(p.get("next") or {}).get("candle", "") for p in json.loads(body).get("people", [])] \
    if status == 200 else []
# (3 Tishrei follows Rosh Hashanah: its candle is lit at the festival's nightfall, not at sunset.)
check(len(candles) == 1 and re.search(r", \d\d:\d\d$", candles[0]) is not None,
      "with a place, the yahrzeit's candle text gives its time (got %r)" % candles)

# The Word calendar of this year, under its Hebrew name in Documents\Korvalen.
year = state["years"][0]
req = {"year": year["y"], "kinds": ["yahrzeit", "birthday", "wedding", "other"]}
status, body = request("POST", "/api/docx", body=json.dumps(req), token=token)
check(status == 200, "/api/docx writes the calendar")
if status == 200:
    reply = json.loads(body)
    name = "לוח תאריכים " + year["name"].replace('"', "") + ".docx"
    check(reply["name"] == name, "the file's name is " + name)
    check(re.fullmatch(r"[A-Za-z]:\\.*\\Documents\\Korvalen\\" + re.escape(name), reply["path"])
          is not None, "the reply's path is in Documents\\Korvalen: " + reply["path"])
    # Wine links the prefix's Documents to $HOME.
    on_disk = os.path.join(HOME, "Korvalen", name)
    check(os.path.isfile(on_disk) and open(on_disk, "rb").read(2) == b"PK",
          "the .docx is on disk under its Hebrew name")

# A sample notice without Edge: the message box comes at once; the test closes it.
check(not windows_named("Korvalen"), "no message box before the sample notice")
check(request("POST", "/api/test", body="{}", token=token) == (200, b"true\n"),
      "/api/test answers true")
check(wait_for(lambda: windows_named("Korvalen"), 60), "the message box is shown")
for w in windows_named("Korvalen"):
    subprocess.run(["xdotool", "windowactivate", "--sync", w], capture_output=True)
    subprocess.run(["xdotool", "key", "--window", w, "Return"], capture_output=True)
check(wait_for(lambda: not windows_named("Korvalen"), 30), "the message box is closed")

# A second start of the same version ends with 0 and leaves the first running.
second = start("--background")
code = exit_code(second, 60)
check(code == 0, "a second start exits with 0 (got %r)" % code)
check(first.poll() is None and answering(), "the first copy runs on")

# /api/quit ends it with 0.
check(request("POST", "/api/quit", body="{}", token=token) == (200, b"true\n"),
      "/api/quit answers true")
code = exit_code(first, 30)
check(code == 0, "the program ends with 0 after /api/quit (got %r)" % code)
check(wait_for(lambda: not answering(), 10), "the port is free again")

# A hand-over to a new version right after the old copy served a burst of requests and closed
# their connections itself: the new version must still take the port within its 10 s. The old
# version is this same program linked with another version number.


def version():
    try:
        m = re.search("גרסה ([0-9.]+)", request("GET", "/")[1].decode())
        return m.group(1) if m else None
    except OSError:
        return None


def closed_by_server(conn):
    # The server ends an idle connection after 5 s; the relay passes its end on.
    conn.sock.settimeout(0.2)
    try:
        return conn.sock.recv(1) == b""
    except TimeoutError:
        return False
    except OSError:
        return True


old = subprocess.Popen(["wine", OLD_EXE, "--background"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
check(wait_for(lambda: version() == "0.9.0", 60), "the old version answers")
closing = [request("GET", "/", headers={"Connection": "close"})[0] for _ in range(40)]
check(closing == [200] * 40, "40 requests answered and their connections closed by the server")
held = []
for _ in range(15):
    conn = http.client.HTTPConnection("127.0.0.1", RELAY_PORT, timeout=30)
    conn.request("GET", "/", headers={"Host": HOST})
    conn.getresponse().read()
    held.append(conn)
check(wait_for(lambda: all(closed_by_server(c) for c in held[:10]), 30),
      "10 idle connections closed by the server")
lingering = subprocess.run(["ss", "-Htan", "state", "time-wait", "( sport = :47822 )"],
                           capture_output=True, text=True).stdout.count("\n")
print("      the old copy's connections in TIME_WAIT at the hand-over: %d" % lingering)
check(lingering > 0, "the old copy's own closes left connections in TIME_WAIT")
begun = time.monotonic()
new = start("--background")  # 5 connections of the old copy are still open
code = exit_code(old, 30)
check(code == 0, "the old version ends with 0 when the new one asks (got %r)" % code)
check(wait_for(lambda: version() == "1.0.0", 30), "the new version answers on the same port")
print("      the new version answered %.1f s after its start" % (time.monotonic() - begun))
check(new.poll() is None, "the new version runs on: it took the port")
for conn in held:
    conn.close()
token = re.search(rb'var TOKEN = "([0-9a-f]+)"', request("GET", "/")[1]).group(1).decode()
check(request("POST", "/api/quit", body="{}", token=token) == (200, b"true\n"),
      "the new version quits")
code = exit_code(new, 30)
check(code == 0 and wait_for(lambda: not answering(), 10), "and frees the port")

# The tray icon: a right click opens the menu; its last item ends the program with 0.
third = start("--background")
check(wait_for(answering, 60), "a new start answers again")


def tray_window():
    found = windows_named("Wine System Tray")
    return found[0] if found else None


def geometry(window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                         capture_output=True, text=True).stdout.split()
    return {k: int(v) for k, v in (line.split("=", 1) for line in out) if k != "SCREEN"}


def menu():
    # The popup menu is the program's own visible window (a tooltip would be the tray's).
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "korvalen.exe"],
                       capture_output=True, text=True)
    for w in r.stdout.split():
        g = geometry(w)
        if g.get("HEIGHT", 0) > 30:
            return g
    return None


def right_click_opens_menu():
    # The tray window can be there before the icon is in it: click again until the menu shows.
    tray = tray_window()
    if tray is None:
        return False
    g = geometry(tray)
    subprocess.run(["xdotool", "mousemove", str(g["X"] + 8), str(g["Y"] + 8), "click", "3"],
                   capture_output=True)
    return wait_for(lambda: menu() is not None, 2)


def last_item_ends_it():
    if third.poll() is not None:
        return True
    if menu() is None:
        right_click_opens_menu()
    m = menu()
    if m:
        # The last of the two items, below the separator: "סגירת התוכנה".
        subprocess.run(["xdotool", "mousemove", str(m["X"] + m["WIDTH"] // 2),
                        str(m["Y"] + m["HEIGHT"] - 8), "click", "1"], capture_output=True)
    return wait_for(lambda: third.poll() is not None, 2)


check(wait_for(lambda: tray_window() is not None, 60), "the icon is in Wine's tray")
check(wait_for(right_click_opens_menu, 60), "a right click opens the menu")
wait_for(last_item_ends_it, 60)
code = exit_code(third, 5)
check(code == 0, "the menu's last item ends the program with 0 (got %r)" % code)

# Autostart installs a copy and writes the Run value through reg.exe; uninstalling removes the
# value, ends the program with 0, and cmd.exe removes the data folder once it has ended.
RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


def run_value():
    r = subprocess.run(["wine", "reg.exe", "query", RUN, "/v", "Korvalen"],
                       capture_output=True, text=True, errors="replace")
    return r.stdout if r.returncode == 0 else None


fourth = start("--background")
check(wait_for(answering, 60), "a new start answers again")
token = re.search(rb'var TOKEN = "([0-9a-f]+)"', request("GET", "/")[1]).group(1).decode()
settings = {"days": [7, 1, 0], "hour": 9, "autostart": True}
status, body = request("POST", "/api/settings", body=json.dumps(settings), token=token)
check(status == 200 and json.loads(body)["autostart"] is True, "autostart turned on")
data = glob.glob(os.path.join(PREFIX, "drive_c/users/*/AppData/Local/Korvalen"))
check(len(data) == 1 and os.path.getsize(os.path.join(data[0], "Korvalen.exe")) ==
      os.path.getsize(EXE), "Korvalen.exe is copied into the data folder")
value = run_value() or ""
check(re.search(r'REG_SZ\s+"[A-Za-z]:\\users\\[^"]+\\AppData\\Local\\Korvalen\\Korvalen\.exe" '
                r'--background\s*$', value, re.I) is not None,
      "the Run value starts the installed copy with --background")
check(request("POST", "/api/uninstall", body="{}", token=token) == (200, b"true\n"),
      "/api/uninstall answers true")
code = exit_code(fourth, 30)
check(code == 0, "uninstall ends the program with 0 (got %r)" % code)
check(run_value() is None, "the Run value is gone")
check(wait_for(lambda: not any(os.path.exists(d) for d in data), 60),
      "the data folder is removed after the program ended")
check(len(glob.glob(os.path.join(PREFIX, "drive_c/users/*/AppData/Roaming/Korvalen/settings.json")))
      == 1, "settings.json survives")

relay.kill()
print("smoke: %d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
