#!/usr/bin/env python3
"""Soak test: the windowed program on a private X server, fed seeded random
input (typing, editing keys, the standard key bindings' sequences, mouse
clicks, drags and the wheel, menus opened and closed, saves) for a while.

It fails on a sanitizer report, a crash, a program that stops answering,
or a save whose file or backup is not what the earlier saves make them:
  - chain: after each save the backup holds the file as it was before it;
  - text:  where only printable keys and BackSpace were sent since the
           cursor went to the start of a known text, the file is that text
           with what was typed in front of it.
A failure prints the seed and the number of events; the same seed and
count replay it (--seed S --events N), and the recorded events are written
to a file that --replay reads. Unless --no-shrink is given, the script then
drops chunks of the event list, replays, keeps the shortest list that still
fails the same way and prints it.

Exit status: 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
"""
import argparse
import itertools
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FILE_NAME = "soak.txt"
BACKUP_NAME = "soak.txt.BAK"  # the backup beside the file keeps its whole name
PRINTABLE = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-=+()[]{}<>/*!?#"

# Keys whose effect the text model does not follow; each is one command of
# the standard key bindings. Left out on purpose: anything that opens a
# dialog (find, jump, read/write block, memo, ASCII table, help), that ends
# the program (Alt-X, Ctrl-K Ctrl-Q/D), or that changes how typing works
# (Insert, word wrap, hex mode, macros).
EDIT_KEYS = [
    "Left", "Right", "Up", "Down", "Home", "End", "Prior", "Next",
    "BackSpace", "Delete", "Return", "Tab", "KP_Enter",
    "ctrl+Home", "ctrl+End", "ctrl+Left", "ctrl+Right",
    "shift+Left", "shift+Right", "shift+Up", "shift+Down", "shift+Home", "shift+End",
    "shift+Prior", "shift+Next", "ctrl+shift+Left", "ctrl+shift+Right",
    "ctrl+shift+Home", "ctrl+shift+End",
    "ctrl+y", "ctrl+t", "ctrl+n", "ctrl+v",
    "ctrl+Insert", "shift+Insert", "shift+Delete", "ctrl+Delete", "alt+Insert", "alt+Delete",
    "alt+BackSpace", "shift+alt+BackSpace",
]
SEQUENCES = [
    ["ctrl+k", "ctrl+b"], ["ctrl+k", "ctrl+k"], ["ctrl+k", "ctrl+c"], ["ctrl+k", "ctrl+v"],
    ["ctrl+k", "ctrl+y"], ["ctrl+k", "ctrl+h"], ["ctrl+k", "ctrl+l"], ["ctrl+k", "ctrl+t"],
    ["ctrl+k", "ctrl+i"], ["ctrl+k", "ctrl+u"], ["ctrl+k", "ctrl+f"], ["ctrl+k", "ctrl+e"],
    ["ctrl+k", "ctrl+o"], ["ctrl+k", "ctrl+n"], ["ctrl+k", "ctrl+g"], ["ctrl+k", "ctrl+m"],
    ["ctrl+k", "b"], ["ctrl+k", "k"],  # Ctrl may be released after the first key
    ["ctrl+q", "ctrl+y"], ["ctrl+q", "ctrl+b"], ["ctrl+o", "ctrl+i"],
] + [["ctrl+k", str(d)] for d in range(10)] + [["ctrl+q", str(d)] for d in range(10)]
MENU_LETTERS = "feimawh"
SAVE_KEYS = [["F2"], ["ctrl+k", "ctrl+s"], ["ctrl+k", "s"]]


def event_stream(seed):
    """The endless events of a seed, in chunks that each end with a save."""
    rng = random.Random(seed)
    while True:
        events = []
        if rng.random() < 0.35:
            # A chunk the text model follows: the cursor to the start of the
            # text (two moves, so the block is dropped whatever the cursor's
            # place), then typing and BackSpace only, then the Save key.
            events.append({"t": "key", "k": ["ctrl+End", "ctrl+Home"], "anchor": True})
            for _ in range(rng.randint(3, 25)):
                if rng.random() < 0.2:
                    events.append({"t": "key", "k": ["BackSpace"] * rng.randint(1, 3)})
                else:
                    events.append({"t": "type", "s": "".join(rng.choice(PRINTABLE) for _ in range(rng.randint(1, 8)))})
            events.append({"t": "type", "s": rng.choice(PRINTABLE[:62])})
            events.append({"t": "save", "calm": False, "k": rng.choice(SAVE_KEYS)})
            yield from events
            continue
        for i in range(rng.randint(10, 60)):
            r = rng.random()
            if r < 0.30:
                events.append({"t": "type", "s": "".join(rng.choice(PRINTABLE) for _ in range(rng.randint(1, 10)))})
            elif r < 0.60:
                events.append({"t": "key", "k": [rng.choice(EDIT_KEYS) for _ in range(rng.randint(1, 4))]})
            elif r < 0.75:
                events.append({"t": "key", "k": list(rng.choice(SEQUENCES))})
            elif r < 0.83:
                events.append({"t": "click", "x": rng.random(), "y": rng.random(),
                               "n": rng.choice([1, 1, 1, 2, 3]), "shift": rng.random() < 0.15})
            elif r < 0.88:
                events.append({"t": "drag", "x": rng.random(), "y": rng.random(),
                               "x2": rng.random(), "y2": rng.random()})
            elif r < 0.94:
                events.append({"t": "wheel", "up": rng.random() < 0.5, "n": rng.randint(1, 6)})
            elif r < 0.97:
                events.append({"t": "menu", "letter": rng.choice(MENU_LETTERS)})
            else:
                events.append({"t": "menuclick", "x": rng.randint(4, 300)})
            if i % 15 == 14:
                events.append({"t": "check"})
        events.append({"t": "save", "calm": True, "k": rng.choice(SAVE_KEYS)})
        yield from events


def generate(seed, count):
    """The first `count` events of a seed: the same seed and count give the
    same list."""
    return list(itertools.islice(event_stream(seed), count))


class Failure(Exception):
    def __init__(self, kind, message):
        super().__init__(f"{kind}: {message}")
        self.kind = kind
        self.message = message


class Run:
    """One program on one X server, fed one event list."""

    def __init__(self, binary, work, save_limit):
        self.binary = binary
        self.work = work
        self.save_limit = save_limit
        self.xvfb = None
        self.proc = None
        self.display = None
        self.window = None
        self.stats = {"played": 0, "events": 0, "saves": 0, "checked_text": 0, "unconfirmed_saves": 0}

    # ---- processes
    def start(self, initial):
        os.makedirs(self.work, exist_ok=True)
        for sub in ("home", "run", "logs"):
            os.makedirs(os.path.join(self.work, sub), mode=0o700, exist_ok=True)
        with open(self.path(FILE_NAME), "wb") as f:
            f.write(initial)
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while True:
            c = os.read(r, 1)
            if not c or c == b"\n":
                break
            number += c
        os.close(r)
        if not number:
            raise Failure("setup", "Xvfb did not start")
        self.display = ":" + number.decode()
        env = dict(os.environ)
        logs = os.path.join(self.work, "logs")
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lsan.supp")
        env.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb",
            "TEV_HOME": self.path("home"), "XDG_RUNTIME_DIR": self.path("run"),
            "ASAN_OPTIONS": f"abort_on_error=1:detect_leaks=1:log_path={logs}/asan",
            "UBSAN_OPTIONS": f"print_stacktrace=1:halt_on_error=1:log_path={logs}/ubsan",
            "LSAN_OPTIONS": f"suppressions={os.path.abspath(supp)}:print_suppressions=0",
        })
        self.proc = subprocess.Popen([self.binary, FILE_NAME], cwd=self.work, env=env,
                                     stdout=open(os.path.join(logs, "stdout"), "wb"),
                                     stderr=open(os.path.join(logs, "stderr"), "wb"))
        out = self.xdo(["search", "--sync", "--name", f"Tev - .*{FILE_NAME}$"], timeout=120)
        if not out:
            self.alive()
            raise Failure("hang", "the window did not appear within two minutes")
        self.window = out.split()[0]
        geo = self.xdo(["getwindowgeometry", self.window])
        self.width, self.height = 640, 480
        for line in geo.splitlines():
            if "Geometry:" in line:
                w, h = line.split()[-1].split("x")
                self.width, self.height = int(w), int(h)
        self.focus()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait()

    def path(self, name):
        return os.path.join(self.work, name)

    def xdo(self, args, timeout=60):
        try:
            r = subprocess.run(["xdotool"] + args, env={**os.environ, "DISPLAY": self.display},
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return ""
        return r.stdout.decode(errors="replace") if r.returncode == 0 else ""

    def sanitizer_report(self):
        logs = os.path.join(self.work, "logs")
        reports = [n for n in os.listdir(logs) if n.startswith(("asan.", "ubsan."))]
        text = ""
        for n in sorted(reports):
            with open(os.path.join(logs, n), errors="replace") as f:
                text += f.read()
        return text

    def alive(self):
        """Raises when the program has ended or reported; it must not end
        before Alt-X."""
        report = self.sanitizer_report()
        if report:
            time.sleep(1)  # let the report be written out whole
            raise Failure("sanitizer", self.sanitizer_report()[:6000])
        code = self.proc.poll()
        if code is not None:
            with open(os.path.join(self.work, "logs", "stderr"), errors="replace") as f:
                tail = f.read()[-3000:]
            raise Failure("crash", f"the program ended with status {code}\n{tail}")

    def focus(self):
        self.xdo(["windowfocus", "--sync", self.window], timeout=30)

    # ---- events
    def send(self, e):
        t = e["t"]
        if t == "type":
            self.xdo(["type", "--delay", "15", "--", e["s"]])
        elif t == "key":
            self.xdo(["key", "--delay", "15"] + e["k"])
        elif t in ("click", "drag"):
            # The text area: below the menu bar, left of the scroll bar,
            # above the horizontal scroll bar and the status line.
            def at(fx, fy):
                return [str(int(5 + fx * (self.width - 30))), str(int(self.height * (0.1 + fy * 0.78)))]
            if t == "click":
                args = ["mousemove", "--window", self.window] + at(e["x"], e["y"])
                args += ["keydown", "shift"] if e.get("shift") else []
                args += ["click", "--repeat", str(e["n"]), "--delay", "40", "1"]
                args += ["keyup", "shift"] if e.get("shift") else []
            else:
                args = (["mousemove", "--window", self.window] + at(e["x"], e["y"]) + ["mousedown", "1", "sleep", "0.05",
                        "mousemove", "--window", self.window] + at(e["x2"], e["y2"]) + ["sleep", "0.05", "mouseup", "1"])
            self.xdo(args)
        elif t == "wheel":
            self.xdo(["mousemove", "--window", self.window, str(self.width // 2), str(self.height // 2),
                      "click", "--repeat", str(e["n"]), "--delay", "20", "4" if e["up"] else "5"])
        elif t == "menu":
            self.xdo(["key", "--delay", "60", "alt+" + e["letter"], "Down", "Escape", "Escape"])
        elif t == "menuclick":
            self.xdo(["mousemove", "--window", self.window, str(min(e["x"], self.width - 5)), "10", "click", "1"])
            # A menu bar item without a menu (Settings) opens its dialog at
            # once, in the program's own time: an Escape sent before the
            # dialog is there would leave it open to the keys that follow.
            dialog = self.xdo(["search", "--sync", "--onlyvisible", "--name", "^Settings$"], timeout=2).split()
            if dialog:
                self.xdo(["windowfocus", "--sync", dialog[0], "key", "Escape"], timeout=30)
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline and self.xdo(["search", "--onlyvisible", "--name", "^Settings$"]):
                    time.sleep(0.05)
                self.focus()
            else:
                self.xdo(["key", "Escape", "Escape"])
        elif t == "check":
            self.check()
        self.stats["events"] += 1

    def check(self):
        self.alive()
        if self.window not in self.xdo(["search", "--name", f"Tev - .*{FILE_NAME}$"], timeout=60).split():
            self.alive()
            raise Failure("hang", "the window is gone")

    def stamp(self):
        try:
            st = os.stat(self.path(FILE_NAME))
            return (st.st_ino, st.st_mtime_ns, st.st_size, st.st_ctime_ns)
        except FileNotFoundError:
            return None

    def save(self, calm, keys=("F2",)):
        """Sends the Save key and waits for the file to be replaced; returns
        False when it was not within the limit."""
        before = self.stamp()
        if calm:
            # Close what a menu or a message may have left open, and make
            # the text modified so that the save has something to do.
            self.xdo(["key", "--delay", "40", "Escape", "Escape"])
            self.focus()
            self.xdo(["type", "--", "#"])
        self.xdo(["key", "--delay", "15"] + list(keys))
        deadline = time.monotonic() + self.save_limit
        while time.monotonic() < deadline:
            self.alive()
            if self.stamp() != before:
                time.sleep(0.2)  # the rename is the last step; give the process a moment to settle
                return True
            time.sleep(0.05)
        return False

    def quit(self):
        """Saves (so that nothing asks) and ends the program with Alt-X; the
        leak check runs at its end."""
        if not self.save(True):
            raise Failure("hang", "the last save did not replace the file")
        self.xdo(["key", "alt+x"])
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and self.proc.poll() is None:
            time.sleep(0.1)
        if self.proc.poll() is None:
            raise Failure("hang", "the program did not end within two minutes of Alt-X")
        time.sleep(0.5)
        self.alive_after_exit()

    def alive_after_exit(self):
        report = self.sanitizer_report()
        if report:
            raise Failure("sanitizer", report[:6000])
        if self.proc.returncode != 0:
            with open(os.path.join(self.work, "logs", "stderr"), errors="replace") as f:
                tail = f.read()[-3000:]
            raise Failure("crash", f"the program ended with status {self.proc.returncode}\n{tail}")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def initial_text():
    lines = []
    for i in range(120):
        lines.append(f"line {i:03d} {'(' if i % 7 == 0 else ''}\tsome words to step over {'}' if i % 5 == 0 else ''}")
    return ("\n".join(lines) + "\n").encode()


def play(binary, events, work, save_limit=60, stop=None):
    """Plays the events (any iterable; `stop(i, previous)` may end it before
    event i); returns (failure or None, stats, the events sent)."""
    played = []
    run = Run(binary, work, save_limit)
    text = initial_text()
    model = text      # what the text holds, when `known`
    known = True      # no event the model does not follow since the last save
    cursor = None     # the cursor's offset in `model`, when known
    file_now = text   # the file as the last confirmed save left it
    try:
        run.start(text)
        for i, e in enumerate(events):
            if stop and stop(i, played[-1] if played else None):
                break
            played.append(e)
            run.stats["played"] = i + 1
            if e["t"] != "save":
                run.send(e)
            if e["t"] == "key" and e.get("anchor"):
                cursor = 0 if known else None
            elif e["t"] == "type" and cursor is not None:
                s = e["s"].encode()
                model = model[:cursor] + s + model[cursor:]
                cursor += len(s)
            elif e["t"] == "key" and cursor is not None and all(k == "BackSpace" for k in e["k"]):
                for _ in e["k"]:
                    if cursor > 0:
                        model = model[:cursor - 1] + model[cursor:]
                        cursor -= 1
            elif e["t"] == "check":
                pass
            elif e["t"] == "save":
                calm = e.get("calm", True)
                if calm:
                    cursor = None
                confirmed = run.save(calm, e.get("k", ["F2"]))
                if not confirmed:
                    # A second try after closing whatever may be open; a
                    # program that still does not save has stopped answering.
                    run.stats["unconfirmed_saves"] += 1
                    run.xdo(["key", "--delay", "60", "Escape", "Escape", "Escape"])
                    confirmed = run.save(True)
                    cursor = None
                    if not confirmed:
                        run.check()
                        raise Failure("hang", f"event {i}: the Save key did not replace the file within {save_limit} s twice")
                run.stats["saves"] += 1
                new_file = read(run.path(FILE_NAME))
                backup = read(run.path(BACKUP_NAME))
                if backup != file_now:
                    raise Failure("chain", f"event {i}: the backup does not hold the file as it was before the save "
                                           f"(backup {None if backup is None else len(backup)} bytes, "
                                           f"file before {len(file_now)} bytes)")
                if cursor is not None:
                    run.stats["checked_text"] += 1
                    if new_file != model:
                        raise Failure("text", f"event {i}: the saved file is not the typed text\n"
                                              f"expected {model[:200]!r}...\nsaved    {new_file[:200]!r}...")
                file_now = new_file
                model = new_file
                known = True
                cursor = None
            else:
                known = False
                cursor = None
        run.check()
        run.quit()
        return None, run.stats, played
    except Failure as f:
        return f, run.stats, played
    finally:
        run.stop()


def shrink(binary, events, kind, base, budget_seconds, save_limit):
    """Drops chunks of the events while the replay still fails the same way."""
    deadline = time.monotonic() + budget_seconds
    best = list(events)
    n = max(1, len(best) // 2)
    attempt = 0
    while n >= 1 and time.monotonic() < deadline:
        i = 0
        progressed = False
        while i < len(best) and time.monotonic() < deadline:
            candidate = best[:i] + best[i + n:]
            if not candidate:
                i += n
                continue
            attempt += 1
            work = os.path.join(base, f"shrink-{attempt}")
            failure, _, _ = play(binary, candidate, work, save_limit=save_limit)
            shutil.rmtree(work, ignore_errors=True)
            if failure is not None and failure.kind == kind:
                best = candidate
                progressed = True
                print(f"  shrink: {len(best)} events still fail ({kind})", flush=True)
            else:
                i += n
        if not progressed:
            n //= 2
    return best


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", required=True, help="the program (the AddressSanitizer build for the soak)")
    p.add_argument("--seed", type=int, help="random seed (default: a new one)")
    p.add_argument("--duration", type=float, default=60, help="seconds of input per run (default 60)")
    p.add_argument("--events", type=int, help="a fixed number of events instead of a duration")
    p.add_argument("--runs", type=int, default=1, help="runs one after another, each with the next seed")
    p.add_argument("--hours", type=float, help="keep starting runs with new seeds for this long")
    p.add_argument("--keep-going", action="store_true", help="after a failure (and its shrinking) go on with the next seed")
    p.add_argument("--replay", help="replay the event list (JSON) a failed run wrote")
    p.add_argument("--no-shrink", action="store_true", help="do not shrink a failing event list")
    p.add_argument("--shrink-minutes", type=float, default=30)
    p.add_argument("--save-limit", type=float, default=60, help="seconds a save may take before the program counts as hung")
    p.add_argument("--out", default=None, help="folder for failing event lists (default: a temporary folder)")
    a = p.parse_args()

    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("soak: Xvfb or xdotool is missing; skipped")
        return 77
    binary = os.path.abspath(a.binary)
    out = a.out or tempfile.mkdtemp(prefix="tev-soak-out-")
    os.makedirs(out, exist_ok=True)
    base = tempfile.mkdtemp(prefix="tev-soak-")

    def report(failure, seed, events):
        print(f"\nsoak FAILED ({failure.kind}) seed {seed}, {len(events)} events\n{failure.message}", flush=True)
        name = os.path.join(out, f"soak-{seed}-{failure.kind}.json")
        with open(name, "w") as f:
            json.dump(events, f)
        print(f"replay: {sys.argv[0]} --binary {a.binary} --seed {seed} --events {len(events)}\n"
              f"    or: {sys.argv[0]} --binary {a.binary} --replay {name}", flush=True)
        if a.no_shrink:
            return
        shortest = shrink(binary, events, failure.kind, base, a.shrink_minutes * 60, a.save_limit)
        name = os.path.join(out, f"soak-{seed}-{failure.kind}-shortest.json")
        with open(name, "w") as f:
            json.dump(shortest, f)
        print(f"shortest failing list: {len(shortest)} events, in {name}:", flush=True)
        for e in shortest:
            print("  " + json.dumps(e), flush=True)

    try:
        if a.replay:
            with open(a.replay) as f:
                events = json.load(f)
            failure, stats, _ = play(binary, events, os.path.join(base, "replay"), save_limit=a.save_limit)
            print(f"replay: {stats}")
            if failure:
                print(f"FAILED ({failure.kind})\n{failure.message}")
                return 1
            print("passed")
            return 0

        seed = a.seed if a.seed is not None else random.SystemRandom().randrange(1, 2**31)
        totals = {"runs": 0, "events": 0, "saves": 0, "checked_text": 0, "unconfirmed_saves": 0}
        print(f"soak: {binary}, seeds from {seed}", flush=True)
        started = time.monotonic()
        failed = False
        run_index = 0
        while True:
            if a.hours is None and run_index >= a.runs:
                break
            if a.hours is not None and time.monotonic() - started >= a.hours * 3600:
                break
            run_seed = seed + run_index
            run_index += 1
            # A run with a duration stops sending when its time is up, at a
            # chunk's end so that it ends with a save; it records what it sent.
            events = generate(run_seed, a.events) if a.events else event_stream(run_seed)
            stop_at = None if a.events else time.monotonic() + a.duration

            def stop(i, previous):
                return stop_at is not None and time.monotonic() > stop_at and previous is not None and previous["t"] == "save"

            work = os.path.join(base, f"run-{run_seed}")
            failure, stats, played = play(binary, events, work, save_limit=a.save_limit, stop=stop)
            shutil.rmtree(work, ignore_errors=True)
            totals["runs"] += 1
            if stats:
                for k in ("events", "saves", "checked_text", "unconfirmed_saves"):
                    totals[k] += stats[k]
            print(f"soak run seed {run_seed}: {'FAILED' if failure else 'passed'}; {stats}", flush=True)
            if failure is not None:
                report(failure, run_seed, played)
                failed = True
                if not a.keep_going:
                    break
        print(f"soak totals: {totals}, {time.monotonic() - started:.0f} s", flush=True)
        return 1 if failed else 0
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
