"""What a screen reader sees of KVAPP: the program started on the session's
X server, its windows and controls read through AT-SPI, keys typed as a
person types them."""

import os
import subprocess
import time

import pyatspi
from gi.repository import GLib

KEY_PAUSE = 0.3  # seconds the program is given after a key


class Program:
    def __init__(self):
        self.data = os.environ["KV_DATA"]
        self.process = subprocess.Popen(
            [os.environ["KV_KVAPP"]], cwd=self.data,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.data, "kvapp.log"), "w"))
        self.focus_events = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")
        self.app = wait_for(self._find_app, "the program on the accessibility bus")

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == self.process.pid:
                    return a
            except Exception:
                pass
        return None

    def _on_focus(self, event):
        if event.detail1:
            try:
                self.focus_events.append((event.source.getRoleName(), event.source.name))
            except Exception:
                self.focus_events.append(("?", "?"))

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    # What the teacher does.
    def key(self, *keys):
        xdotool("key", "--delay", "80", *keys)
        pump(KEY_PAUSE)

    def type(self, text):
        xdotool("type", "--delay", "80", text)
        pump(KEY_PAUSE)

    # What the screen reader reads.
    def windows(self):
        """The program's windows that are showing, by accessible name."""
        out = []
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.getState().contains(pyatspi.STATE_SHOWING):
                out.append(w)
        return out

    def window(self, name):
        return wait_for(lambda: next((w for w in self.windows() if w.name == name), None),
                        "a window named %r (windows: %r)" % (name, [w.name for w in self.windows()]))

    def focused(self):
        """The object that holds the focus, as the tree shows it."""
        for w in self.windows():
            for o in walk(w):
                if o.getState().contains(pyatspi.STATE_FOCUSED):
                    return o
        return None

    def wait_focus(self, role, name):
        def found():
            o = self.focused()
            return o if o is not None and o.getRoleName() == role and o.name == name else None
        o = self.focused()
        return wait_for(found, "the focus on the %s %r (it is on %s)" % (role, name, describe(o)))

    def export(self, label):
        out = subprocess.run([os.environ["KV_KVADMIN"], "--dir", self.data, "export", label],
                             check=True, capture_output=True).stdout.decode("utf-8")
        import csv
        import io
        return list(csv.DictReader(io.StringIO(out)))


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def pump(seconds):
    """Lets the accessibility events in while waiting."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(probe, what, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        try:
            value = probe()
        except Exception:
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited in vain for " + what)
        pump(0.1)


def walk(obj):
    """Every object under `obj` that is showing, depth first."""
    stack = [obj]
    while stack:
        o = stack.pop()
        if o is None:
            continue
        yield o
        try:
            if o.getRoleName() in ("table", "tree table"):
                continue  # cells are read through the table itself
            n = o.childCount
        except Exception:
            continue
        for i in reversed(range(min(n, 500))):
            c = o.getChildAtIndex(i)
            if c is not None and c.getState().contains(pyatspi.STATE_SHOWING):
                stack.append(c)


def label_of(o):
    """What a screen reader calls `o`: the label it is labelled by, else its name."""
    for relation in o.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return o.name


def focusable_controls(window):
    return [o for o in walk(window)
            if o is not window and o.getState().contains(pyatspi.STATE_FOCUSABLE)
            and o.getState().contains(pyatspi.STATE_VISIBLE)]


def unnamed_controls(window):
    return [o for o in focusable_controls(window) if not (o.name or "").strip()]


def describe(o):
    if o is None:
        return "nothing"
    return "%s %r" % (o.getRoleName(), o.name)

