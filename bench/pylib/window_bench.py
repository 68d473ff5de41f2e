"""Real-window benchmarks under a private Xvfb with Mesa's software OpenGL:
start-up against the bare-window floor, peak memory, and idle CPU and frames
on every page and while a request waits on a server that never answers."""

import os
import subprocess
import tempfile
import time

from harness import (BenchError, Child, StalledListener, median, parse_fields, percentile,
                     live_threads_cpu_seconds, read_line)

PAGES = ["launcher", "account-menu", "create-account", "change-password"]


def run_floor_window(bins, xvfb):
    child = Child([bins["bench-floor-window"]], env=xvfb.env())
    try:
        fields = parse_fields(read_line(child.proc.stdout, 60, "the floor window's first frame"))
        renderer = read_line(child.proc.stdout, 10, "the floor window's renderer")
        if child.finish(30, "the floor window") != 0:
            raise BenchError(f"the floor window ended with status {child.status}")
    finally:
        child.kill()
    return {
        "wall": (int(fields["first_frame_ns"]) - child.started_ns) / 1e9,
        "cpu": int(fields["cpu_ns"]) / 1e9,
        "rss": child.peak_rss_mib(),
        "renderer": renderer.removeprefix("renderer="),
    }


def run_launcher_startup(bins, xvfb):
    with tempfile.TemporaryDirectory(prefix="zelquin-bench-") as tmp:
        report = os.path.join(tmp, "report")
        child = Child([bins["zelquin-launcher-bench"]],
                      env=xvfb.env(ZELQUIN_BENCH_EXIT_AFTER_PICTURES=1,
                                   ZELQUIN_BENCH_REPORT=report),
                      stdout=subprocess.DEVNULL)
        try:
            status = child.finish(120, "the launcher's start-up")
        finally:
            child.kill()
        if status != 0:
            raise BenchError(f"the launcher ended with status {status}")
        with open(report) as f:
            first = f.readline()
    if not first.startswith("pictures_ns="):
        raise BenchError("the launcher never showed all four tile pictures")
    fields = parse_fields(first)
    return {
        "wall": (int(fields["pictures_ns"]) - child.started_ns) / 1e9,
        "cpu": int(fields["pictures_cpu_ns"]) / 1e9,
        "rss": child.peak_rss_mib(),
    }


def startup(bins, xvfb, pairs):
    """Alternating runs (the order flips every pair); ratios are per pair."""
    run_floor_window(bins, xvfb)  # warm the page cache for both
    run_launcher_startup(bins, xvfb)
    floors, launchers = [], []
    for i in range(pairs):
        if i % 2 == 0:
            floors.append(run_floor_window(bins, xvfb))
            launchers.append(run_launcher_startup(bins, xvfb))
        else:
            launchers.append(run_launcher_startup(bins, xvfb))
            floors.append(run_floor_window(bins, xvfb))

    def summary(key):
        return {
            "launcher": median([r[key] for r in launchers]),
            "floor": median([r[key] for r in floors]),
            "ratio": median([l[key] / f[key] for l, f in zip(launchers, floors)]),
        }

    rss = summary("rss")
    rss["difference"] = median([l["rss"] - f["rss"] for l, f in zip(launchers, floors)])
    return {"wall": summary("wall"), "cpu": summary("cpu"), "rss": rss,
            "renderer": floors[0]["renderer"], "pairs": pairs}


def window_id(xvfb):
    result = subprocess.run(
        ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zelquin Launcher$"],
        env=xvfb.env(), capture_output=True, text=True, timeout=30)
    ids = result.stdout.split()
    if not ids:
        raise BenchError("no launcher window found")
    return ids[0]


def idle_run(bins, xvfb, page, seconds, settle, request_port=None):
    """Shows `page` (submitting its form to `request_port` when given), lets it
    settle, then measures the CPU time and frames over `seconds`."""
    with tempfile.TemporaryDirectory(prefix="zelquin-bench-") as tmp:
        report = os.path.join(tmp, "report")
        extra = {"ZELQUIN_BENCH_PAGE": page, "ZELQUIN_BENCH_REPORT": report}
        if request_port is not None:
            extra.update(ZELQUIN_BENCH_FILL_FORM=1, ZELQUIN_BENCH_ACCOUNT_PORT=request_port)
        child = Child([bins["zelquin-launcher-bench"]], env=xvfb.env(**extra))
        try:
            read_line(child.proc.stdout, 60, f"the {page} page")
            if request_port is not None:
                x, y = read_line(child.proc.stdout, 10, "the submit button").split()[1:3]
                subprocess.run(["xdotool", "mousemove", "--window", window_id(xvfb), x, y,
                                "click", "1"], env=xvfb.env(), check=True, timeout=30)
            time.sleep(settle)
            start_ns, start_cpu = time.monotonic_ns(), live_threads_cpu_seconds(child.pid)
            time.sleep(seconds)
            end_ns, end_cpu = time.monotonic_ns(), live_threads_cpu_seconds(child.pid)
            if child.finish(30, f"the launcher on the {page} page", terminate=True) != 0:
                raise BenchError(f"the launcher ended with status {child.status}")
        finally:
            child.kill()
        frames = []
        with open(report) as f:
            for line in f:
                if line.startswith("frame "):
                    _, at, ui_cpu, _ = line.split()
                    if start_ns <= int(at) < end_ns:
                        frames.append(int(ui_cpu) / 1e9)
    return {"cpu": end_cpu - start_cpu, "frames": len(frames), "seconds": seconds,
            "ui_frames": sorted(frames), "rss": child.peak_rss_mib()}


def idle(bins, xvfb, seconds, settle):
    results = {page: idle_run(bins, xvfb, page, seconds, settle) for page in PAGES}
    stalled = StalledListener()
    try:
        spin = idle_run(bins, xvfb, "create-account", seconds, settle, request_port=stalled.port)
    finally:
        stalled.close()
    if spin["frames"] == 0:
        raise BenchError("no spinner frames while the request waited: the submit did not happen")
    spin["ui_p50"] = percentile(spin["ui_frames"], 0.50)
    spin["ui_p99"] = percentile(spin["ui_frames"], 0.99)
    results["spinner"] = spin
    return results
