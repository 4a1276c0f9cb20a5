"""Start-up benchmark: the browser against a bare QWebEngineView.

Serves one page on loopback whose script asks for /ran as soon as it runs, and
times each program from its start to that request. A moment later (--settle)
it sums the proportional set size (PSS) of the program's whole process tree,
the program and its WebEngine helpers, from /proc/<pid>/smaps_rollup. Runs are
interleaved, one warm-up run of each is discarded, and the medians and their
ratios are printed.
"""
import argparse
import collections
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

import trace_breakdown

FLOOR = "floor (disk profile, Chinese line)"
FLOOR_FILLED = "floor, its view filling the window"
RECORDS = "browser, {} records"

PAGE = (b"<!DOCTYPE html><html><head><meta charset='utf-8'><title>Start</title>"
        b"<script>fetch('/ran', {cache: 'no-store'});</script></head>"
        b"<body>start</body></html>")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port):
        super().__init__(("127.0.0.1", port), Handler)
        self.ran = threading.Event()
        self.ran_at = 0.0


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/ran"):
            self.server.ran_at = time.monotonic()
            self.server.ran.set()
            body = b"ok"
        elif self.path.startswith("/favicon"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        else:
            body = PAGE
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def session_processes(sid):
    """The pids of session sid (the program started in a session of its own,
    and the helpers it started), each with the fields of its /proc stat after
    the command name (state, ppid, pgrp, session, ...)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The command name may hold spaces: the fields after it count
                # from its closing parenthesis.
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[3]) == sid:
                yield int(entry), fields
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile


def session_pss_kib(sid):
    """PSS and its anonymous part in KiB, summed over every process of session
    sid, and the main process's PSS. The file-backed part shrinks when other
    programs on the machine map the same libraries; the anonymous part does
    not."""
    total = anon = main = 0
    for pid, _ in session_processes(sid):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        if pid == sid:
                            main = int(line.split()[1])
                    elif line.startswith("Pss_Anon:"):
                        anon += int(line.split()[1])
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile, or not ours to read
    return total, anon, main


class Display:
    """An X server of its own (Xvfb) at a screen size, with a window manager
    that maximises windows as a desktop does; or none (offscreen)."""

    def __init__(self, platform, size, window_manager):
        self.platform = platform
        self.size = size
        self.procs = []
        self.env = {"QT_QPA_PLATFORM": platform}
        if platform != "xcb":
            return
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{size}x24",
                                 "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(xvfb)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"
        if window_manager:
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=f":{number}"),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.procs.append(wm)
            # The window manager has taken the screen when it owns the
            # _NET_SUPPORTING_WM_CHECK window.
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                       env=dict(os.environ, DISPLAY=f":{number}"),
                                       capture_output=True, text=True)
                if "window id" in probe.stdout:
                    break
                time.sleep(0.05)

    def server_cpu_seconds(self):
        """The X server's processor time so far (none offscreen)."""
        if self.platform != "xcb":
            return 0.0
        try:
            with open(f"/proc/{self.procs[0].pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except (OSError, IndexError, ValueError):
            return 0.0

    def describe(self):
        if self.platform != "xcb":
            return self.platform
        return f"xcb under Xvfb {self.size.replace('x', ' × ')}"

    def close(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def fill_store(path, rows):
    """Fills the store at path with rows page records, one in ten frequently
    used, about 276 a day from 2023-01-01 on (as bench/common/FilledStore.h)."""
    import datetime
    import sqlite3
    db = sqlite3.connect(path)
    start = datetime.datetime(2023, 1, 1, 8, 0)

    def records():
        for i in range(rows):
            when = start + datetime.timedelta(seconds=i * 313)
            yield (f"新闻页面 {i} - 岚舟", f"http://127.0.0.1/page/{i}?q=x", when.strftime("%Y-%m-%d"),
                   when.strftime("%Y-%m-%d %H:%M:%S"), 1 if i % 10 == 0 else 0)

    with db:
        db.executemany("INSERT INTO bt (bt, ur, rq, sj, sy) VALUES (?, ?, ?, ?, ?)", records())
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()


def session_cpu_seconds(sid):
    """The processor time (user and system) spent so far by every process of
    session sid, all their threads."""
    ticks = sum(int(fields[11]) + int(fields[12]) for _, fields in session_processes(sid))
    return ticks / os.sysconf("SC_CLK_TCK")


def one_run(server, display, argv, env, cwd, timeout, settle, smaps_to=None):
    server.ran.clear()
    x_cpu = display.server_cpu_seconds()
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not server.ran.wait(timeout):
            raise RuntimeError(f"{argv[0]}: the page's script did not run within {timeout} s")
        took = server.ran_at - start
        ran_at = server.ran_at
        # The program's processes and what the X server did meanwhile.
        cpu = session_cpu_seconds(proc.pid) + display.server_cpu_seconds() - x_cpu
        time.sleep(settle)
        if smaps_to:  # the main process's mappings, to compare programs by mapping
            with open(f"/proc/{proc.pid}/smaps") as src, open(smaps_to, "w") as dst:
                dst.write(src.read())
        return took, session_pss_kib(proc.pid), (start, ran_at), cpu
    finally:
        # The program and its WebEngine helper processes form one group.
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        except ProcessLookupError:
            pass


def print_traces(traces):
    print()
    print("main thread, medians in ms: wall / processor time")
    names = list(traces)
    print("phase".ljust(16) + "".join(name[:28].rjust(30) for name in names))
    for phase in trace_breakdown.PHASES:
        row = phase.ljust(16)
        for name in names:
            runs = [p[phase] for p, _ in traces[name]]
            wall, cpu = (statistics.median(r[k] for r in runs) * 1000 for k in range(2))
            row += f"{wall:6.1f} / {cpu:5.1f}".rjust(30)
        print(row)
    for name in names:
        cats = collections.Counter()
        for _, self_time in traces[name]:
            cats.update(self_time.keys())
        medians = {c: statistics.median(st.get(c, 0.0) for _, st in traces[name]) * 1000 for c in cats}
        print(f"{name}, main thread's processor time after the window's show, median ms:")
        for c, ms in sorted(medians.items(), key=lambda kv: -kv[1])[:14]:
            print(f"  {ms:7.2f}  {c}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--browser", required=True, help="the built browser program")
    ap.add_argument("--store", required=True, help="the delivered lzdat.dll")
    ap.add_argument("--bare", required=True, help="the bare QWebEngineView program")
    ap.add_argument("--site", required=True, help="the browser's service site, e.g. http://127.0.0.1:8035")
    ap.add_argument("--floor", help="for scale: the bare view on a disk profile under a line of Chinese text")
    ap.add_argument("--floor-filled", action="store_true",
                    help="with --floor: also the floor program with its view filling the window below the line")
    ap.add_argument("--records", type=int, default=0,
                    help="also the browser on a store of this many page records")
    ap.add_argument("--platform", default="xcb", choices=["xcb", "offscreen"],
                    help="xcb: an Xvfb screen of its own with a window manager; offscreen: Qt's offscreen platform")
    ap.add_argument("--size", default="1280x800", help="the Xvfb screen's size")
    ap.add_argument("--no-window-manager", action="store_true", help="a bare Xvfb: windows are not maximised")
    ap.add_argument("--summary", help="append the medians to this file, one JSON line")
    ap.add_argument("--variant", action="append", default=[],
                    help="label:VAR=value[,VAR=value]: also the browser with these environment variables "
                         "(for experiments), from a program folder of its own")
    ap.add_argument("--other-browser", action="append", default=[],
                    help="label=path: also this build of the browser (for experiments), from a program folder of its own")
    ap.add_argument("--trace", help="lz_startup_trace: trace each program's main thread and tell where its time went")
    ap.add_argument("--keep-traces", help="a folder to keep the traces in, with each run's start and script times")
    ap.add_argument("--keep-smaps", help="a folder to keep each run's /proc/<pid>/smaps of the main process in")
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--settle", type=float, default=2.0,
                    help="seconds after the first page's script before memory is read")
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()

    site = urllib.parse.urlsplit(args.site)
    if site.hostname != "127.0.0.1":
        sys.exit(f"the browser's start page is on {site.hostname}; build with "
                 "-DLZ_SERVICE_SITE=http://127.0.0.1:<port> to benchmark it on loopback")
    try:
        server = Server(site.port or 80)
    except OSError as e:
        sys.exit(f"cannot serve the start page on 127.0.0.1:{site.port}: {e}")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    start_page = f"http://127.0.0.1:{site.port}/Find.asp?bs=1&sql=2006-03-30"

    display = Display(args.platform, args.size, not args.no_window_manager)
    try:
        run_all(args, server, start_page, display)
    finally:
        display.close()
        server.shutdown()


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def run_all(args, server, start_page, display):
    load_at_start = load_average()
    env = dict(os.environ)
    env.update(display.env)
    flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu")
    if os.geteuid() == 0 and "--no-sandbox" not in flags:
        flags += " --no-sandbox"
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = flags.strip()

    with tempfile.TemporaryDirectory(prefix="lz-startup-") as tmp:
        # The browser runs from a program folder of its own, so its profile
        # (kept in the program folder) lands here, not in the build.
        app_dir = os.path.join(tmp, "app")
        os.makedirs(app_dir)
        browser = os.path.join(app_dir, os.path.basename(args.browser))
        shutil.copy2(args.browser, browser)
        shutil.copy2(args.store, os.path.join(app_dir, "lzdat.dll"))
        bare_home = os.path.join(tmp, "bare")
        os.makedirs(bare_home)
        bare_env = dict(env, HOME=bare_home)

        programs = {
            "browser": ([browser], env, app_dir),
            "bare QWebEngineView": ([args.bare, start_page], bare_env, bare_home),
        }
        if args.records:
            # The same browser from a program folder of its own, whose store
            # holds a long history.
            records_dir = os.path.join(tmp, "records")
            os.makedirs(records_dir)
            shutil.copy2(args.browser, records_dir)
            store = os.path.join(records_dir, "lzdat.dll")
            shutil.copy2(args.store, store)
            os.chmod(store, 0o600)
            fill_store(store, args.records)
            programs[RECORDS.format(args.records)] = ([os.path.join(records_dir, os.path.basename(args.browser))],
                                                      env, records_dir)
        for other in args.other_browser:
            label, _, path = other.partition("=")
            other_dir = os.path.join(tmp, f"other-{len(programs)}")
            os.makedirs(other_dir)
            shutil.copy2(path, os.path.join(other_dir, os.path.basename(args.browser)))
            shutil.copy2(args.store, os.path.join(other_dir, "lzdat.dll"))
            programs[f"browser {label}"] = ([os.path.join(other_dir, os.path.basename(args.browser))], env, other_dir)
        for variant in args.variant:
            label, _, assignments = variant.partition(":")
            variant_dir = os.path.join(tmp, f"variant-{len(programs)}")
            os.makedirs(variant_dir)
            shutil.copy2(args.browser, variant_dir)
            shutil.copy2(args.store, os.path.join(variant_dir, "lzdat.dll"))
            extra = dict(a.split("=", 1) for a in assignments.split(",") if a)
            programs[f"browser {label}"] = ([os.path.join(variant_dir, os.path.basename(args.browser))],
                                            dict(env, **extra), variant_dir)
        if args.floor:
            # Its profile folder lives in its own working folder.
            floor_home = os.path.join(tmp, "floor")
            os.makedirs(floor_home)
            programs[FLOOR] = ([args.floor, start_page], dict(env, HOME=floor_home), floor_home)
            if args.floor_filled:
                filled_home = os.path.join(tmp, "floor-filled")
                os.makedirs(filled_home)
                programs[FLOOR_FILLED] = ([args.floor, "--fill", start_page], dict(env, HOME=filled_home),
                                          filled_home)
        times = {name: [] for name in programs}
        pss = {name: [] for name in programs}
        anon = {name: [] for name in programs}
        main_pss = {name: [] for name in programs}
        traces = {name: [] for name in programs}
        cpus = {name: [] for name in programs}
        for i in range(args.runs + 1):
            for n, (name, (argv, e, cwd)) in enumerate(programs.items()):
                trace_file = None
                if args.trace:
                    trace_file = os.path.join(tmp, f"trace-{n}-{i}.txt")
                    e = dict(e, LD_PRELOAD=args.trace, LZ_TRACE_FILE=trace_file)
                smaps_to = None
                if args.keep_smaps:
                    os.makedirs(args.keep_smaps, exist_ok=True)
                    smaps_to = os.path.join(args.keep_smaps, f"{name.replace(' ', '_')}-{i}.smaps")
                t, (kib, anon_kib, main_kib), (started, ran_at), cpu = one_run(server, display, argv, e, cwd, args.timeout,
                                                                                args.settle, smaps_to)
                if i > 0 and trace_file:
                    traces[name].append(trace_breakdown.breakdown(trace_file, started, ran_at))
                    if args.keep_traces:
                        os.makedirs(args.keep_traces, exist_ok=True)
                        kept = os.path.join(args.keep_traces, f"{name.replace(' ', '_')}-{i}.txt")
                        shutil.copy2(trace_file, kept)
                        with open(kept, "a") as f:
                            f.write(f"{int(started * 1e6)} 0 spawned\n{int(ran_at * 1e6)} 0 ran\n")
                if i > 0:  # the first run of each only warms caches
                    times[name].append(t)
                    cpus[name].append(cpu)
                    pss[name].append(kib)
                    anon[name].append(anon_kib)
                    main_pss[name].append(main_kib)
                    print(f"run {i}: {name}: {t * 1000:.0f} ms, processor {cpu * 1000:.0f} ms, PSS {kib / 1024:.1f} MiB "
                          f"(anonymous {anon_kib / 1024:.1f}, main process {main_kib / 1024:.1f})", flush=True)

    med = {name: statistics.median(ts) for name, ts in times.items()}
    med_cpu = {name: statistics.median(cs) for name, cs in cpus.items()}
    med_pss = {name: statistics.median(ks) for name, ks in pss.items()}
    med_anon = {name: statistics.median(ks) for name, ks in anon.items()}
    med_main = {name: statistics.median(ks) for name, ks in main_pss.items()}
    bare = "bare QWebEngineView"
    print()
    print(f"platform {display.describe()}, {args.runs} runs each; time: start to the first page's script; "
          f"memory: PSS of the process tree {args.settle:g} s later")
    for name in programs:
        print(f"median {name}: {med[name] * 1000:.0f} ms (processor time of the tree {med_cpu[name] * 1000:.0f} ms), PSS {med_pss[name] / 1024:.1f} MiB "
              f"(anonymous {med_anon[name] / 1024:.1f}, main process {med_main[name] / 1024:.1f})")
    pairs = [("browser", bare)]
    if args.floor:
        pairs += [(FLOOR, bare), ("browser", FLOOR)]
        if args.floor_filled:
            pairs += [(FLOOR_FILLED, FLOOR), ("browser", FLOOR_FILLED)]
    if args.records:
        pairs += [(RECORDS.format(args.records), "browser")]
    for name, ref in pairs:
        print(f"ratio {name} / {ref}: time {med[name] / med[ref]:.2f}, processor {med_cpu[name] / med_cpu[ref]:.2f}, "
              f"PSS {med_pss[name] / med_pss[ref]:.2f} "
              f"({(med_pss[name] - med_pss[ref]) / 1024:+.1f} MiB), "
              f"anonymous {med_anon[name] / med_anon[ref]:.2f}")
    if args.trace:
        print_traces(traces)
    load = load_average()
    print(f"load average at the start: {load_at_start}, at the end: {load}")
    if args.summary:
        with open(args.summary, "a") as f:
            f.write(json.dumps({"platform": display.describe(), "runs": args.runs, "load": load,
                                "load_at_start": load_at_start,
                                "medians": {name: {"ms": med[name] * 1000, "cpu_ms": med_cpu[name] * 1000, "pss": med_pss[name] / 1024,
                                                   "anon": med_anon[name] / 1024, "main": med_main[name] / 1024}
                                            for name in programs}}, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
