"""Where a program's main thread spent its start, from a trace written by
lz_startup_trace (startup_trace.cpp), the moment the program was started and
the moment its first page's script ran.

Phases: the libraries and static set-up (to the trace library's constructor),
to QApplication, to the first Show (the window built), to the first Expose
(the window shown), to the end of that expose (the first frame painted and
put on the screen), to the first page's script. For each: the wall time and
the main thread's processor time. After the window's show, the main thread's
processor time is split by what it was doing: painting (by widget class),
putting the window's frames on the screen, polishing, layouts and resizes, the
engine's tasks (timers and queued calls), the rest.
"""
import collections

PHASES = ["libraries", "QApplication", "window built", "window shown", "first frame", "page's script"]


def parse(path):
    lines = []
    with open(path, errors="replace") as f:
        for raw in f:
            parts = raw.split()
            if len(parts) < 3:
                continue
            try:
                t, cpu = int(parts[0]) / 1e6, int(parts[1]) / 1e6
            except ValueError:
                continue
            lines.append((t, cpu, parts[2], parts[3:]))
    return lines


def category(kind, cls, name):
    if kind == "Paint":
        return f"paint {cls}"
    if kind in ("UpdateRequest", "Expose"):
        return "window frame (compose, flush)"
    if kind in ("Polish", "PolishRequest"):
        return "polish"
    if kind in ("Resize", "LayoutRequest", "Move"):
        return "layout and resize"
    if kind in ("Timer", "MetaCall"):
        return f"{kind} {cls}"
    if kind == "Show":
        return "show"
    return "other events"


def breakdown(path, started, ran):
    """The phases' (wall, cpu) in seconds, and the main thread's processor
    time after the window's show by what it was doing, in seconds."""
    lines = parse(path)
    marks = {"start": None, "app": None, "show": None, "expose": None, "frame": None}
    depth = 0
    expose_depth = None
    for t, cpu, what, rest in lines:
        if what in ("start", "app") and marks[what] is None:
            marks[what] = (t, cpu)
        elif what == "event" and rest:
            kind = rest[0]
            if kind == "Show" and marks["show"] is None and marks["app"] is not None:
                marks["show"] = (t, cpu)
            elif kind == "Expose" and marks["expose"] is None and rest[1] == "QWidgetWindow":
                marks["expose"] = (t, cpu)
                expose_depth = depth
            if timed(kind):
                depth += 1
        elif what == "done":
            depth -= 1
            if expose_depth is not None and depth == expose_depth and marks["frame"] is None:
                # The first expose's delivery ended: the first frame is on
                # the screen.
                marks["frame"] = (t, cpu)

    def cpu_until(moment):
        last = 0.0
        for t, cpu, _, _ in lines:
            if t > moment:
                break
            last = cpu
        return last

    bounds = [started]
    for key in ("start", "app", "show", "expose", "frame"):
        m = marks[key]
        bounds.append(m[0] if m else bounds[-1])
    bounds.append(ran)
    phases = {}
    for name, a, b in zip(PHASES, bounds, bounds[1:]):
        b = max(a, b)
        phases[name] = (b - a, max(0.0, cpu_until(b) - cpu_until(a)))

    # Processor time after the window's show: from each line to the next,
    # for the innermost event being delivered.
    shown = marks["show"][0] if marks["show"] else started
    self_cpu = collections.Counter()
    stack = []
    for (t, cpu, what, rest), nxt in zip(lines, lines[1:]):
        if what == "event" and rest:
            cat = category(rest[0], rest[1] if len(rest) > 1 else "", rest[2] if len(rest) > 2 else "")
            current = cat
            if timed(rest[0]):
                stack.append(cat)
        elif what == "done":
            if stack:
                stack.pop()
            current = stack[-1] if stack else "event loop (window system, sockets, engine)"
        elif what in ("awake", "block"):
            current = stack[-1] if stack else "event loop (window system, sockets, engine)"
        else:
            current = "before the event loop"
        if shown <= t < ran:
            self_cpu[current] += max(0.0, nxt[1] - cpu)
    return phases, self_cpu


def timed(kind):
    return kind in ("Paint", "UpdateRequest", "Expose", "Resize", "Show", "Polish", "LayoutRequest",
                    "Timer", "MetaCall")
