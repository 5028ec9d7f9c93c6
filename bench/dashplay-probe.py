#!/usr/bin/env python3
"""Measures the whole dashplay program from outside, for the bench/dashplay-*.sh
scripts. Every figure comes from the kernel, the X server or the web engine's
DevTools endpoint; the programs measured are the shipped ones, unchanged.

  dashplay-probe.py signature PASSWORD
      A password signature as the player stores it (libsodium Argon2id with
      the interactive limits), to unlock a player started on fresh settings.

  dashplay-probe.py check-time SIGNATURE PASSWORD
      Milliseconds one check of PASSWORD against SIGNATURE takes here (the
      median of five), the part of the player's start-up after the password
      is typed that the password hash costs.

  dashplay-probe.py startup player|webview [--password PW] [--port N] -- COMMAND...
      Starts COMMAND and prints, in milliseconds from just before its start:
        DIALOG TYPED WINDOW PAGES READY MACHINE PAGES_FOUND OWN
      DIALOG: the password dialog shown (player; 0 for the web view),
      TYPED: the password typed into it and Enter pressed, WINDOW: the main
      window (or the web view) shown, PAGES: every route map page of the
      process loaded (document complete, the page's script functions defined),
      READY: the later of WINDOW and PAGES, MACHINE: READY less the time
      between DIALOG and TYPED (the user's part), OWN: the web view's own
      loadFinished as it printed it (0 for the player).

  dashplay-probe.py memory player|webview SECONDS [--password PW] [--port N]
                    [--click-map SKIN.xml] [--shot PNG] [--timeline FILE] -- COMMAND...
      Starts COMMAND, unlocks it, shows the map (a click in the centre of the
      skin's "list_map" control), and samples the process and its children
      for SECONDS. Prints, in KiB:
        OWN_HWM TREE_HWM TREE_PEAK_RSS TREE_PEAK_PSS PROCESSES CPU_S OWN_PEAK_RSS
      OWN_HWM: the program's own VmHWM; TREE_HWM: the VmHWM of it and of every
      child summed (each at its own peak, an upper bound); TREE_PEAK_RSS and
      TREE_PEAK_PSS: the largest sampled sum of VmRSS and of Pss (shared pages
      counted once) over the tree; CPU_S: CPU seconds of the tree while
      sampled; OWN_PEAK_RSS: the program's largest sampled VmRSS (its peak
      while sampled, where OWN_HWM may come from the start-up). --timeline
      FILE writes "SECONDS OWN_RSS_KIB" every 5 s of the sampling.

  dashplay-probe.py soak N [--timeout S] [--click-map SKIN.xml] [--password PW] -- COMMAND...
      Starts COMMAND (the player on a folder), unlocks it, shows the map, and
      while the player plays the folder through, notes each time it opens a
      front recording it had not opened before (from /proc/PID/fd), until N
      were opened. Prints one line a recording, in the order opened:
        INDEX SECONDS OWN_RSS_KIB OWN_HWM_KIB

  dashplay-probe.py scrub SECONDS --skin SKIN.xml [--settle S] -- COMMAND...
      Starts COMMAND (the player on a folder), lets it play SETTLE seconds,
      pauses it (Space), then drags the position slider's thumb across the
      slider for SECONDS while the screen's pixels of the front view are
      captured 60 times a second (ffmpeg x11grab). Prints
        UPDATES_PER_S DRAG_S CAPTURED_PER_S
      UPDATES_PER_S: how often the captured view changed during the drag.

  dashplay-probe.py cpu player|gst WARMUP SECONDS [--password PW] [--click-map SKIN.xml] -- COMMAND...
      Starts COMMAND (for gst: one or more commands, separated by "---", run
      side by side), shows the player's map (as memory does), waits WARMUP
      seconds after its window shows (gst: after their start), then
      prints the CPU seconds of the whole process tree per second of wall
      time over the next SECONDS:
        CPU_PER_S OWN_PER_S WALL_S PROCESSES XSERVER_PER_S
      OWN_PER_S: the started processes alone, without their children;
      XSERVER_PER_S: the X server's CPU meanwhile (what painting into windows
      costs it), when DASHPLAY_BENCH_XSERVER_PID names it, else 0.
      --threads FILE writes the CPU per second of the started processes'
      threads, summed by thread name (numbered workers of one pool as one),
      largest first.

Processes are started in a session of their own and ended by that session's
process group, which only they belong to.
"""
import argparse
import base64
import ctypes
import json
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

TICK = os.sysconf("SC_CLK_TCK")
PAGE_PREFIX = "dashplay-page://page/"
# The route map page is in when its document is complete and the functions
# the player calls exist.
PAGE_READY = ('document.readyState === "complete" && typeof DrawPoly === "function"'
              ' && typeof DrawCurrent === "function"')
POLL_S = 0.005


def now_ns():
    return time.time_ns()


def ms(a, b):
    return (b - a) / 1e6


# --- Processes ---

class Program:
    """COMMAND in a session of its own; stop() ends its process group."""

    def __init__(self, command, env=None, stdout=None):
        self.t0 = now_ns()
        self.proc = subprocess.Popen(command, env=env, start_new_session=True,
                                     stdin=subprocess.DEVNULL, stdout=stdout or subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.pid = self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def tree(self):
        return [self.pid] + descendants(self.pid)

    def stop(self):
        members = self.tree()
        for sig, wait_s in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            try:
                os.killpg(self.pid, sig)
            except ProcessLookupError:
                pass
            deadline = time.monotonic() + wait_s
            while time.monotonic() < deadline:
                self.proc.poll()
                if not any(os.path.exists("/proc/%d" % p) and state_of(p) not in ("Z", None)
                           for p in members):
                    self.proc.wait()
                    return
                time.sleep(0.02)
        self.proc.wait()


def state_of(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def stat_fields(pid):
    """Fields of /proc/PID/stat after the command name (field 3 is index 0)."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            ppid = int(stat_fields(int(entry))[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_ticks(pid):
    try:
        f = stat_fields(pid)
        return int(f[11]) + int(f[12])  # utime + stime
    except (OSError, IndexError, ValueError):
        return None


def status_kib(pid, field):
    try:
        with open("/proc/%d/status" % pid) as f:
            for row in f:
                if row.startswith(field + ":"):
                    return int(row.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for row in f:
                if row.startswith("Pss:"):
                    return int(row.split()[1])
    except (OSError, ValueError):
        pass
    return 0


# --- The X server, through xdotool ---

def xdotool(*args):
    run = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    return run.stdout if run.returncode == 0 else ""


def visible_windows(pid):
    return [int(w) for w in xdotool("search", "--onlyvisible", "--pid", pid).split()]


def window_name(window):
    return xdotool("getwindowname", window).strip()


def window_size(window):
    values = dict(line.split("=", 1) for line in
                  xdotool("getwindowgeometry", "--shell", window).split() if "=" in line)
    return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))


# --- The web engine's DevTools endpoint ---

class WebSocket:
    """Just enough of RFC 6455 for DevTools: one text frame each way."""

    def __init__(self, url):
        rest = url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, port = hostport.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=2)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key)).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise OSError("DevTools closed the connection")
            answer += chunk
        if b" 101 " not in answer.split(b"\r\n", 1)[0]:
            raise OSError("DevTools refused the WebSocket")
        self.buffer = answer.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def close(self):
        self.sock.close()

    def _exactly(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise OSError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        message = b""
        while True:
            first, second = self._exactly(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._exactly(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._exactly(8))[0]
            message += self._exactly(n)
            if first & 0x80:  # the last fragment
                return message.decode()

    def evaluate(self, expression):
        self.next_id += 1
        self.send(json.dumps({"id": self.next_id, "method": "Runtime.evaluate",
                              "params": {"expression": expression, "returnByValue": True}}))
        while True:
            answer = json.loads(self.receive())
            if answer.get("id") == self.next_id:
                return answer.get("result", {}).get("result", {}).get("value")


class MapPages:
    """The route map pages of one process, watched through DevTools."""

    def __init__(self, port):
        self.port = port
        self.sockets = {}
        self.ready = set()

    def close(self):
        for s in self.sockets.values():
            s.close()

    def _targets(self):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % self.port,
                                        timeout=0.5) as answer:
                return json.load(answer)
        except (OSError, ValueError):
            return []

    def poll(self):
        """(pages found, pages ready): pages still on about:blank count too."""
        targets = [t for t in self._targets() if t.get("type") == "page"]
        for t in targets:
            if t["id"] in self.ready:
                continue
            try:
                if t["id"] not in self.sockets:
                    self.sockets[t["id"]] = WebSocket(t["webSocketDebuggerUrl"])
                s = self.sockets[t["id"]]
                if str(s.evaluate("location.href")).startswith(PAGE_PREFIX) and s.evaluate(PAGE_READY):
                    self.ready.add(t["id"])
            except (OSError, ValueError, KeyError):
                self.sockets.pop(t["id"], None)
        return len(targets), len(self.ready)


# --- Start-up ---

def is_password_dialog(name):
    return name.startswith("Unlock") or name.startswith("Set a password")


def unlock(program, password, deadline):
    """Waits for the password dialog, types the password and Enter. The
    times (ns) the dialog showed and the typing was done."""
    while time.monotonic() < deadline:
        for w in visible_windows(program.pid):
            if is_password_dialog(window_name(w)):
                shown = now_ns()
                xdotool("windowfocus", "--sync", w)
                xdotool("type", "--delay", "0", password)
                xdotool("key", "Return")
                return shown, now_ns()
        if not program.alive():
            raise SystemExit("the program ended before its password dialog showed")
        time.sleep(POLL_S)
    raise SystemExit("no password dialog within the time limit")


def main_window(program, kind, deadline, known):
    """A shown main window (or web view) not yet in `known`, or None."""
    for w in visible_windows(program.pid):
        if w in known:
            continue
        name = window_name(w)
        if kind == "webview":
            if name == "bare web view":
                return w
        elif not is_password_dialog(name) and window_size(w)[0] >= 640:
            return w
        known.add(w)
    return None


def wait_ready(program, kind, port, deadline):
    """Times (ns) the main window showed and every map page loaded, the
    window, and the number of pages."""
    pages = MapPages(port)
    window_at = pages_at = None
    window = None
    found = 0
    known = set()
    try:
        while time.monotonic() < deadline:
            if window is None:
                window = main_window(program, kind, deadline, known)
                if window is not None:
                    window_at = now_ns()
            if pages_at is None:
                found, ready = pages.poll()
                # Every page the process made: the windows' pages exist
                # before the main window shows.
                if ready >= 1 and ready == found and window is not None:
                    pages_at = now_ns()
            if window_at and pages_at:
                return window_at, pages_at, window, found
            if not program.alive():
                raise SystemExit("the program ended during its start-up")
            time.sleep(POLL_S)
    finally:
        pages.close()
    raise SystemExit("not ready within the time limit (window %s, %d pages found)" %
                     ("shown" if window else "not shown", found))


def environment(port):
    env = dict(os.environ)
    env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % port
    return env


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(kind, command, password, port, timeout_s=60, stdout=None):
    """Starts the program and waits until it is ready. Returns the program
    (still running), the start-up figures and the main window."""
    deadline = time.monotonic() + timeout_s
    program = Program(command, environment(port), stdout)
    try:
        if kind == "player":
            dialog_at, typed_at = unlock(program, password, deadline)
        else:
            dialog_at = typed_at = program.t0
        window_at, pages_at, window, found = wait_ready(program, kind, port, deadline)
    except BaseException:
        program.stop()
        raise
    ready_at = max(window_at, pages_at)
    figures = [ms(program.t0, dialog_at), ms(program.t0, typed_at), ms(program.t0, window_at),
               ms(program.t0, pages_at), ms(program.t0, ready_at),
               ms(program.t0, ready_at) - ms(dialog_at, typed_at), found]
    return program, figures, window


def cmd_startup(args):
    with tempfile.TemporaryFile("w+") as out:
        program, figures, _ = start(args.kind, args.command, args.password, args.port or free_port(),
                                    stdout=out)
        program.stop()
        out.seek(0)
        # The web view's own word: "loaded REALTIME_NS MS_SINCE_START".
        own = 0.0
        for line in out:
            if line.startswith("loaded "):
                own = ms(program.t0, int(line.split()[1]))
    print(" ".join("%.1f" % f if isinstance(f, float) else str(f) for f in figures + [own]))


# --- Memory ---

def map_tab_centre(skin_xml):
    """The centre of the viewer skin's "list_map" control, in window pixels."""
    for control in ET.parse(skin_xml).getroot().iter("control"):
        if control.get("name") == "list_map":
            x, y = int(control.get("x")), int(control.get("y"))
            w, h = int(control.get("width")), int(control.get("height"))
            return x + w // 2, y + h // 2
    raise SystemExit("the skin has no list_map control")


def screenshot(path):
    display = os.environ.get("DISPLAY", ":0")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", display,
                    "-frames:v", "1", path], stdin=subprocess.DEVNULL, check=False)


def cmd_memory(args):
    program, _, window = start(args.kind, args.command, args.password, args.port or free_port())
    try:
        if args.click_map:
            x, y = map_tab_centre(args.click_map)
            xdotool("mousemove", "--window", window, x, y, "click", "1")
            xdotool("mousemove", "--window", window, 1, 1)
        own_hwm = own_rss = 0
        hwm = {}
        peak_rss = peak_pss = 0
        ticks = {}
        first_ticks = {}
        began = time.monotonic()
        end = began + args.seconds
        timeline = []
        sample = 0
        while time.monotonic() < end and program.alive():
            members = program.tree()
            rss = 0
            for p in members:
                hwm[p] = max(hwm.get(p, 0), status_kib(p, "VmHWM"))
                rss += status_kib(p, "VmRSS")
                t = cpu_ticks(p)
                if t is not None:
                    first_ticks.setdefault(p, t)
                    ticks[p] = t
            peak_rss = max(peak_rss, rss)
            # Pss walks every mapping: every fifth sample is often enough.
            if sample % 5 == 0:
                peak_pss = max(peak_pss, sum(pss_kib(p) for p in members))
            sample += 1
            own_hwm = max(own_hwm, status_kib(program.pid, "VmHWM"))
            own_rss = max(own_rss, status_kib(program.pid, "VmRSS"))
            if sample % 25 == 1:
                timeline.append((time.monotonic() - began, status_kib(program.pid, "VmRSS")))
            time.sleep(0.2)
        if not program.alive():
            raise SystemExit("the program ended while it was measured")
        if args.shot:
            screenshot(args.shot)
    finally:
        program.stop()
    if args.timeline:
        with open(args.timeline, "w") as out:
            out.writelines("%.0f %d\n" % row for row in timeline)
    cpu = sum(ticks[p] - first_ticks[p] for p in ticks) / TICK
    print(own_hwm, sum(hwm.values()), peak_rss, peak_pss, len(hwm), "%.2f" % cpu, own_rss)


# --- Soak: memory over a folder played through ---

def open_recordings(pid):
    """Names of the recording files (*.MP4) the process has open now."""
    names = set()
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return names
    for fd in fds:
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.upper().endswith(".MP4"):
            names.add(os.path.basename(target))
    return names


def cmd_soak(args):
    """The program plays its folder through; each time it opens a recording
    it had not opened before, its resident memory is noted."""
    program, _, window = start("player", args.command, args.password, args.port or free_port())
    rows = []
    try:
        if args.click_map:
            x, y = map_tab_centre(args.click_map)
            xdotool("mousemove", "--window", window, x, y, "click", "1")
            xdotool("mousemove", "--window", window, 1, 1)
        seen = set()
        began = time.monotonic()
        deadline = began + args.timeout
        while len(rows) < args.recordings and time.monotonic() < deadline and program.alive():
            fronts = {n for n in open_recordings(program.pid) if n.upper().endswith("F.MP4")}
            for name in sorted(fronts - seen):
                seen.add(name)
                # The previous recording has closed by the time the next opens.
                rows.append((len(seen), time.monotonic() - began, status_kib(program.pid, "VmRSS"),
                             status_kib(program.pid, "VmHWM")))
            time.sleep(0.05)
        if not program.alive():
            raise SystemExit("the program ended while it was measured")
    finally:
        program.stop()
    for row in rows:
        print("%d %.1f %d %d" % row)


# --- Scrubbing: picture updates while the position slider is dragged ---

def skin_rect(skin_xml, tag, name):
    """x, y, width, height of the skin's element `tag` named `name`."""
    for element in ET.parse(skin_xml).getroot().iter(tag):
        if element.get("name") == name:
            return tuple(int(element.get(k)) for k in ("x", "y", "width", "height"))
    raise SystemExit("the skin has no %s %s" % (tag, name))


def window_origin(window):
    geometry = dict(row.split("=", 1) for row in xdotool("getwindowgeometry", "--shell", window).split())
    return int(geometry["X"]), int(geometry["Y"])


def cmd_scrub(args):
    """Pauses the playing program, drags the position slider's thumb across
    the slider for SECONDS while the screen's pixels of the front view are
    captured at 60 pictures a second, and counts how often they change."""
    program, _, window = start("player", args.command, args.password, args.port or free_port())
    try:
        time.sleep(args.settle)
        xdotool("key", "--window", window, "space")  # pause: only the drag moves the picture
        time.sleep(1.0)
        ox, oy = window_origin(window)
        vx, vy, vw, vh = skin_rect(args.skin, "view", "front")
        sx, sy, sw, sh = skin_rect(args.skin, "control", "play_slider")
        # A small grey picture of the view is enough to see it change.
        capture = subprocess.Popen(
            ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-framerate", "60",
             "-video_size", "%dx%d" % (vw, vh), "-i", "%s+%d,%d" % (os.environ.get("DISPLAY", ":0"), ox + vx, oy + vy),
             "-vf", "scale=128:72", "-pix_fmt", "gray", "-f", "rawvideo", "-"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        size = 128 * 72
        frames = []
        import threading

        def read():
            while True:
                chunk = capture.stdout.read(size)
                if len(chunk) < size:
                    return
                frames.append((time.monotonic(), hash(chunk)))
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        # Paused, the picture stands still (a playing one changes a dozen
        # times in 0.4 s); a key that came before the window took keys
        # leaves it playing, and it is pressed again.
        def moving():
            since = time.monotonic() - 0.4
            return len(set(h for t, h in frames if t >= since)) > 3
        for _ in range(3):
            time.sleep(0.5)
            if not moving():
                break
            xdotool("key", "--window", window, "space")
            time.sleep(1.0)
        # The thumb sits at the position paused at.
        y = oy + sy + sh // 2
        x0 = ox + sx + int(sw * args.start_fraction)
        x1 = ox + sx + int(sw * args.end_fraction)
        ready = time.monotonic()
        xdotool("mousemove", x0, y)
        xdotool("mousedown", "1")
        steps = int(args.seconds * 50)
        began = time.monotonic()
        for i in range(1, steps + 1):
            xdotool("mousemove", x0 + (x1 - x0) * i // steps, y)
            delay = began + args.seconds * i / steps - time.monotonic()
            if delay > 0:
                time.sleep(delay)
        ended = time.monotonic()
        xdotool("mouseup", "1")
        time.sleep(0.5)
        capture.terminate()
        capture.wait()
        reader.join(2)
        if not program.alive():
            raise SystemExit("the program ended while it was measured")
    finally:
        program.stop()
    # Paused, the picture stands still until the drag: a playing one would
    # be counted as following the thumb.
    before = [h for t, h in frames if ready - 0.4 <= t < ready]
    if len(before) < 10 or len(set(before)) > 3:
        raise SystemExit("the front picture was not still before the drag (the pause did not take)")
    during = [h for t, h in frames if began <= t <= ended]
    changes = sum(1 for a, b in zip(during, during[1:]) if a != b)
    captured = len(during) / (ended - began)
    print("%.1f %.2f %.1f" % (changes / (ended - began), ended - began, captured))


# --- CPU ---

def tree_ticks(programs):
    """CPU ticks of every process of `programs`, by pid."""
    found = {}
    for program in programs:
        for p in program.tree():
            t = cpu_ticks(p)
            if t is not None:
                found[p] = t
    return found


def thread_ticks(pids):
    """CPU ticks of every thread of `pids`, summed by thread name."""
    by_name = {}
    for pid in pids:
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
            except OSError:
                continue
            # Numbered workers of one pool ("llvmpipe-3") count as one name.
            name = re.sub(r"-[0-9]+$", "", text[text.index("(") + 1:text.rindex(")")])
            fields = text.rsplit(")", 1)[1].split()
            by_name.setdefault(name, {})[tid] = int(fields[11]) + int(fields[12])
    return by_name


def xserver_ticks():
    pid = os.environ.get("DASHPLAY_BENCH_XSERVER_PID", "")
    return cpu_ticks(int(pid)) if pid.isdigit() else None


def cmd_cpu(args):
    if args.kind == "gst":
        commands = [[]]
        for a in args.command:
            if a == "---":
                commands.append([])
            else:
                commands[-1].append(a)
        programs = [Program(c) for c in commands if c]
        settle_from = time.monotonic()
    else:
        program, _, window = start("player", args.command, args.password, args.port or free_port())
        programs = [program]
        if args.click_map:
            x, y = map_tab_centre(args.click_map)
            xdotool("mousemove", "--window", window, x, y, "click", "1")
            xdotool("mousemove", "--window", window, 1, 1)
        settle_from = time.monotonic()
    try:
        time.sleep(max(0.0, args.warmup - (time.monotonic() - settle_from)))
        before = tree_ticks(programs)
        threads_before = thread_ticks([p.pid for p in programs])
        x_before = xserver_ticks()
        t_before = time.monotonic()
        time.sleep(args.seconds)
        after = tree_ticks(programs)
        threads_after = thread_ticks([p.pid for p in programs])
        x_after = xserver_ticks()
        wall = time.monotonic() - t_before
        if not all(p.alive() for p in programs):
            raise SystemExit("a program ended while it was measured")
        if args.shot:
            screenshot(args.shot)
    finally:
        for p in programs:
            p.stop()
    # Processes that came or went in between count for the part they ran.
    used = sum(after[p] - before.get(p, 0) for p in after) / TICK
    own = sum(after[p.pid] - before.get(p.pid, 0) for p in programs if p.pid in after) / TICK
    xserver = (x_after - x_before) / TICK if x_before is not None and x_after is not None else 0
    print("%.4f %.4f %.2f %d %.4f" % (used / wall, own / wall, wall, len(after), xserver / wall))
    if args.threads:
        rows = []
        for name, tids in threads_after.items():
            earlier = threads_before.get(name, {})
            rows.append((sum(t - earlier.get(tid, 0) for tid, t in tids.items()) / TICK / wall,
                         name, len(tids)))
        with open(args.threads, "w") as out:
            for cpu, name, count in sorted(rows, reverse=True):
                out.write("%.4f %d %s\n" % (cpu, count, name))


# --- Signature ---

def libsodium():
    sodium = ctypes.CDLL("libsodium.so.23")
    if sodium.sodium_init() < 0:
        raise SystemExit("libsodium does not start")
    return sodium


def cmd_check_time(args):
    sodium = libsodium()
    signature, password = args.signature.encode(), args.password.encode()
    times = []
    for _ in range(5):
        start = time.perf_counter_ns()
        if sodium.crypto_pwhash_str_verify(signature, password, ctypes.c_ulonglong(len(password))) != 0:
            raise SystemExit("the password does not match the signature")
        times.append((time.perf_counter_ns() - start) / 1e6)
    print("%.1f" % sorted(times)[2])


def cmd_signature(args):
    sodium = libsodium()
    sodium.crypto_pwhash_opslimit_interactive.restype = ctypes.c_size_t
    sodium.crypto_pwhash_memlimit_interactive.restype = ctypes.c_size_t
    out = ctypes.create_string_buffer(128)
    password = args.password.encode()
    if sodium.crypto_pwhash_str(out, password, ctypes.c_ulonglong(len(password)),
                                ctypes.c_ulonglong(sodium.crypto_pwhash_opslimit_interactive()),
                                ctypes.c_size_t(sodium.crypto_pwhash_memlimit_interactive())) != 0:
        raise SystemExit("crypto_pwhash_str failed")
    print(out.value.decode())


def main():
    parser = argparse.ArgumentParser(description="the whole player measured from outside")
    sub = parser.add_subparsers(dest="what", required=True)

    p = sub.add_parser("signature")
    p.add_argument("password")
    p.set_defaults(run=cmd_signature)

    p = sub.add_parser("check-time")
    p.add_argument("signature")
    p.add_argument("password")
    p.set_defaults(run=cmd_check_time)

    for name, run in (("startup", cmd_startup), ("memory", cmd_memory)):
        p = sub.add_parser(name)
        p.add_argument("kind", choices=("player", "webview"))
        if name == "memory":
            p.add_argument("seconds", type=float)
            p.add_argument("--click-map", metavar="SKIN_XML")
            p.add_argument("--shot", metavar="PNG")
            p.add_argument("--timeline", metavar="FILE")
        p.add_argument("--password", default="")
        p.add_argument("--port", type=int, default=0)
        p.add_argument("command", nargs="+")
        p.set_defaults(run=run)

    p = sub.add_parser("soak")
    p.add_argument("recordings", type=int)
    p.add_argument("--timeout", type=float, default=1800)
    p.add_argument("--click-map", metavar="SKIN_XML")
    p.add_argument("--password", default="")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("command", nargs="+")
    p.set_defaults(run=cmd_soak)

    p = sub.add_parser("scrub")
    p.add_argument("seconds", type=float)
    p.add_argument("--skin", required=True, metavar="SKIN_XML")
    p.add_argument("--settle", type=float, default=3.0)
    p.add_argument("--start-fraction", type=float, default=0.15)
    p.add_argument("--end-fraction", type=float, default=0.9)
    p.add_argument("--password", default="")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("command", nargs="+")
    p.set_defaults(run=cmd_scrub)

    p = sub.add_parser("cpu")
    p.add_argument("kind", choices=("player", "gst"))
    p.add_argument("warmup", type=float)
    p.add_argument("seconds", type=float)
    p.add_argument("--password", default="")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--shot", metavar="PNG")
    p.add_argument("--threads", metavar="FILE")
    p.add_argument("--click-map", metavar="SKIN_XML")
    p.add_argument("command", nargs="+")
    p.set_defaults(run=cmd_cpu)

    args = parser.parse_args()
    if getattr(args, "command", None) and args.command[0] == "--":
        args.command = args.command[1:]
    args.run(args)


if __name__ == "__main__":
    main()
