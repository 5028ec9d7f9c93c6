#!/usr/bin/env python3
"""Measures dashplay and another player (mpv) the same way from outside, for
bench/dashplay-vs-mpv.sh. Pictures are read from the X server's own pixels
(XGetImage on the root window), keys are sent through XTest and mpv is driven
through its JSON IPC socket, so neither side pays for a helper process that
the other does not.

  peer-probe.py first-picture player|mpv [--password PW] [--skin SKIN.xml]
                -- COMMAND [--- COMMAND...]
      Starts COMMAND (mpv: one command a view, side by side) and prints, in
      ms from just before the start:
        FIRST DIALOG TYPED
      FIRST: every view shows a picture of the recording (the sample
      recordings' sky and grass; the skin's dark theme has neither), DIALOG
      and TYPED: the player's password dialog shown and the password typed
      (0 for mpv). FIRST less (TYPED - DIALOG) is the machine's part.

  peer-probe.py seek player|mpv COUNT [--password PW] [--skin SKIN.xml]
                [--ipc SOCKET...] -- COMMAND [--- COMMAND...]
      Starts COMMAND, waits for its pictures, pauses it, then COUNT times
      asks for an exact seek 1 s forward or back (alternating; the player:
      Right and Left, mpv: "seek 1 relative+exact" to every socket) and
      times it until the pixels of every view changed. Prints
        MEDIAN_MS MIN_MS MAX_MS

  peer-probe.py memory SECONDS -- COMMAND [--- COMMAND...]
      Starts the commands side by side and samples their process trees for
      SECONDS once every view shows a picture. Prints, in KiB:
        TREE_PEAK_PSS TREE_PEAK_RSS PROCESSES

The views: the player's "front" and "rear" views of the skin, placed at its
main window's origin; mpv's windows, one a command.
"""
import argparse
import ctypes
import importlib.util
import json
import os
import socket
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("dashplay_probe", os.path.join(here, "dashplay-probe.py"))
probe = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(probe)

POLL_S = 0.002


# --- The X server's pixels and keyboard, through libX11 and libXtst ---

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    ZPIXMAP = 2
    ALL_PLANES = 0xFFFFFFFFFFFFFFFF

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.x11.XDisplayWidth.argtypes = self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.width = self.x11.XDisplayWidth(self.display, 0)
        self.height = self.x11.XDisplayHeight(self.display, 0)

    def clip(self, rect):
        """rect within the screen: XGetImage fails for pixels outside it."""
        x, y, w, h = rect
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            raise SystemExit("a view lies outside the screen: %r" % (rect,))
        return x0, y0, x1 - x0, y1 - y0

    def grab(self, rect):
        """(bytes, bytes per line) of the screen's pixels in rect (clipped to
        the screen), 32 bits a pixel (B G R X)."""
        x, y, w, h = self.clip(rect)
        image = self.x11.XGetImage(self.display, self.root, x, y, w, h, self.ALL_PLANES, self.ZPIXMAP)
        if not image:
            raise SystemExit("XGetImage failed for %r" % (rect,))
        try:
            contents = image.contents
            return ctypes.string_at(contents.data, contents.bytes_per_line * h), contents.bytes_per_line
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


def shows_recording(screen, rect):
    """Whether a view shows a sample recording's picture: at least a tenth of
    a sparse grid of its pixels is the sky's blue or the grass's green."""
    rect = screen.clip(rect)
    pixels, stride = screen.grab(rect)
    _, _, w, h = rect
    hits = total = 0
    for row in range(h // 8, h, max(1, h // 24)):
        line = pixels[row * stride:(row + 1) * stride]
        for col in range(0, w * 4, 4 * max(1, w // 32)):
            b, g, r = line[col], line[col + 1], line[col + 2]
            total += 1
            if (g > r + 30 and g > b + 30) or (b > r + 60 and b > g + 10):
                hits += 1
    return total > 0 and hits * 10 >= total


# --- Views of the two kinds of program ---

def split_commands(command):
    commands, current = [], []
    for word in command:
        if word == "---":
            commands.append(current)
            current = []
        else:
            current.append(word)
    commands.append(current)
    return [c for c in commands if c]


def window_rect(window):
    geometry = dict(row.split("=", 1) for row in probe.xdotool("getwindowgeometry", "--shell", window).split())
    return int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"])


class Peer:
    """mpv: one process a view, each in a window of its own."""

    def __init__(self, commands):
        self.t0 = probe.now_ns()
        self.programs = [probe.Program(c) for c in commands]
        self.views = None

    def ready(self, deadline):
        """The windows' rectangles once every program shows one."""
        while time.monotonic() < deadline:
            windows = [probe.visible_windows(p.pid) for p in self.programs]
            if all(windows):
                self.views = [window_rect(w[0]) for w in windows]
                return None, None
            if not all(p.alive() for p in self.programs):
                raise SystemExit("mpv ended during its start-up")
            time.sleep(POLL_S)
        raise SystemExit("mpv showed no window in time")

    def alive(self):
        return all(p.alive() for p in self.programs)

    def tree(self):
        return [pid for p in self.programs for pid in p.tree()]

    def stop(self):
        for p in self.programs:
            p.stop()


class Player:
    """dashplay: its main window's front and rear views."""

    def __init__(self, commands, password, skin):
        self.t0 = probe.now_ns()
        self.program = probe.Program(commands[0])
        self.password = password
        self.skin = skin
        self.views = None
        self.window = None

    def ready(self, deadline):
        dialog_at, typed_at = probe.unlock(self.program, self.password, deadline)
        known = set()
        while time.monotonic() < deadline:
            self.window = probe.main_window(self.program, "player", deadline, known)
            if self.window is not None:
                break
            if not self.program.alive():
                raise SystemExit("the player ended during its start-up")
            time.sleep(POLL_S)
        else:
            raise SystemExit("no main window in time")
        probe.xdotool("windowfocus", "--sync", self.window)
        ox, oy, _, _ = window_rect(self.window)
        self.views = []
        for name in ("front", "rear"):
            x, y, w, h = probe.skin_rect(self.skin, "view", name)
            self.views.append((ox + x, oy + y, w, h))
        return dialog_at, typed_at

    def alive(self):
        return self.program.alive()

    def tree(self):
        return self.program.tree()

    def stop(self):
        self.program.stop()


def start(args):
    commands = split_commands(args.command)
    if args.kind == "player":
        return Player(commands, args.password, args.skin)
    return Peer(commands)


def wait_pictures(screen, target, deadline):
    """The time (ns) every view first showed a picture of the recording."""
    pending = list(target.views)
    while time.monotonic() < deadline:
        pending = [r for r in pending if not shows_recording(screen, r)]
        if not pending:
            return probe.now_ns()
        if not target.alive():
            raise SystemExit("the program ended before it showed its pictures")
        time.sleep(POLL_S)
    raise SystemExit("no picture within the time limit")


def cmd_first_picture(args):
    screen = Screen()
    target = start(args)
    try:
        deadline = time.monotonic() + 60
        dialog_at, typed_at = target.ready(deadline)
        first_at = wait_pictures(screen, target, deadline)
    finally:
        target.stop()
    dialog = probe.ms(target.t0, dialog_at) if dialog_at else 0.0
    typed = probe.ms(target.t0, typed_at) if typed_at else 0.0
    print("%.1f %.1f %.1f" % (probe.ms(target.t0, first_at), dialog, typed))


# --- Seeks ---

class MpvIpc:
    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                return
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise SystemExit("mpv's IPC socket %s did not open" % path)
                time.sleep(0.01)

    def send(self, *command):
        self.sock.sendall((json.dumps({"command": list(command)}) + "\n").encode())


def still(screen, rects, seconds):
    """Waits until the views' pixels stood still for `seconds`; their grabs."""
    last = [screen.grab(r)[0] for r in rects]
    since = time.monotonic()
    limit = since + 10
    while time.monotonic() < limit:
        time.sleep(0.02)
        now = [screen.grab(r)[0] for r in rects]
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return last
    raise SystemExit("the pictures did not stand still (not paused?)")


def cmd_seek(args):
    screen = Screen()
    target = start(args)
    times = []
    try:
        deadline = time.monotonic() + 60
        target.ready(deadline)
        wait_pictures(screen, target, deadline)
        # The top half of each view: the picture's own clock changes with
        # every frame, and no control of either program is drawn there.
        rects = [(x, y, w, h // 2) for x, y, w, h in target.views]
        if args.kind == "player":
            screen.key("space")
            forward = lambda: screen.key("Right")
            back = lambda: screen.key("Left")
        else:
            sockets = [MpvIpc(path, deadline) for path in args.ipc]
            for s in sockets:
                s.send("set_property", "pause", True)
            forward = lambda: [s.send("seek", 1, "relative+exact") for s in sockets]
            back = lambda: [s.send("seek", -1, "relative+exact") for s in sockets]
        for i in range(args.count):
            before = still(screen, rects, 0.25)
            t0 = time.monotonic()
            (forward if i % 2 == 0 else back)()
            changed = [False] * len(rects)
            while not all(changed):
                if time.monotonic() - t0 > 5:
                    raise SystemExit("seek %d: the pictures did not change within 5 s" % i)
                for k, r in enumerate(rects):
                    if not changed[k] and screen.grab(r)[0] != before[k]:
                        changed[k] = True
            times.append((time.monotonic() - t0) * 1000)
    finally:
        target.stop()
    print("%.1f %.1f %.1f" % (statistics.median(times), min(times), max(times)))


# --- Memory ---

def cmd_memory(args):
    screen = Screen()
    target = Peer(split_commands(args.command))
    peak_pss = peak_rss = processes = 0
    try:
        deadline = time.monotonic() + 60
        target.ready(deadline)
        wait_pictures(screen, target, deadline)
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            tree = target.tree()
            processes = max(processes, len(tree))
            peak_pss = max(peak_pss, sum(probe.pss_kib(p) for p in tree))
            peak_rss = max(peak_rss, sum(probe.status_kib(p, "VmRSS") for p in tree))
            time.sleep(0.2)
    finally:
        target.stop()
    print("%d %d %d" % (peak_pss, peak_rss, processes))


def main():
    parser = argparse.ArgumentParser(description="dashplay and a peer player measured alike")
    sub = parser.add_subparsers(dest="what", required=True)
    for name, run in (("first-picture", cmd_first_picture), ("seek", cmd_seek)):
        p = sub.add_parser(name)
        p.add_argument("kind", choices=("player", "mpv"))
        if name == "seek":
            p.add_argument("count", type=int)
            p.add_argument("--ipc", nargs="*", default=[])
        p.add_argument("--password", default="")
        p.add_argument("--skin", metavar="SKIN_XML")
        p.add_argument("command", nargs="+")
        p.set_defaults(run=run)
    p = sub.add_parser("memory")
    p.add_argument("seconds", type=float)
    p.add_argument("command", nargs="+")
    p.set_defaults(run=cmd_memory)
    args = parser.parse_args()
    if args.command and args.command[0] == "--":
        args.command = args.command[1:]
    if getattr(args, "kind", None) == "player" and not args.skin:
        parser.error("the player needs --skin")
    args.run(args)


if __name__ == "__main__":
    sys.exit(main())
