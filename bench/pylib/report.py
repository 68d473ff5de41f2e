"""The table bench/run prints: every figure next to its floor and the ratio."""

import datetime
import os
import platform

FRAME_PAGES = ["launcher", "account-menu", "create-account", "change-password",
               "create-account, 50 hanging"]


def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def machine_description(results, quick, options=""):
    load = results.get("load", os.getloadavg())
    # Only the window rows know the renderer.
    renderer = (f", OpenGL renderer \"{results['startup']['renderer']}\" under Xvfb"
                if "startup" in results else "")
    lines = [
        f"Machine: {len(os.sched_getaffinity(0))} CPUs ({cpu_model()}), Linux "
        f"{platform.release()}{renderer}; load average before the run "
        f"{load[0]:.2f}.",
        f"Run: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}, `bench/run{options}"
        f"{' --quick' if quick else ''}`.",
    ]
    if quick:
        lines.append("QUICK RUN: tiny counts, the figures below mean nothing.")
    return "\n".join(lines)


def ms(seconds):
    return f"{seconds * 1e3:.1f} ms"


def us(seconds):
    return f"{seconds * 1e6:.0f} µs"


def times(ratio):
    return f"{ratio:.2f}×"


def row(*cells):
    return "| " + " | ".join(str(c) for c in cells) + " |"


def frame_figures(benchmarks, page):
    for name, b in benchmarks.items():
        if name.split("/")[0] == page:
            return b["p50_us"], b["p99_us"]
    return float("nan"), float("nan")


def startup_rows(s):
    pairs = f"median of {s['pairs']} alternating pairs"
    return [
        row(f"Start-up wall time to the first frame with all four tile pictures "
            f"(floor: bare SDL2 + GL window, first swap; {pairs})",
            ms(s["wall"]["launcher"]), ms(s["wall"]["floor"]), times(s["wall"]["ratio"])),
        row("Start-up CPU time, same runs", ms(s["cpu"]["launcher"]), ms(s["cpu"]["floor"]),
            times(s["cpu"]["ratio"])),
        row("Peak RSS, start-up runs (and the median of the per-pair differences)",
            f"{s['rss']['launcher']:.1f} MiB", f"{s['rss']['floor']:.1f} MiB",
            f"{times(s['rss']['ratio'])}, {s['rss']['difference']:+.1f} MiB"),
    ]


def startup_table(results, quick):
    """The start-up rows alone, for `bench/run --startup-only`."""
    lines = [machine_description(results, quick, " --startup-only"), "",
             row("Measure", "Launcher", "Floor", "Ratio"), row("---", "---:", "---:", "---:")]
    return "\n".join(lines + startup_rows(results["startup"]))


def table(results, settings):
    s, idle, ex, server = (results["startup"], results["idle"], results["exchanges"],
                           results["server"])
    out = [row("Measure", "Launcher", "Floor", "Ratio"), row("---", "---:", "---:", "---:")]
    out += startup_rows(s)
    spin = idle["spinner"]
    out.append(row("Peak RSS, create-account page with a request waiting",
                   f"{spin['rss']:.1f} MiB", f"{s['rss']['floor']:.1f} MiB",
                   times(spin["rss"] / s["rss"]["floor"])))

    seconds = settings["idle_seconds"]
    for page in window_bench_pages(idle):
        r = idle[page]
        label = ("request waiting on a stalled server (spinner), create-account page"
                 if page == "spinner" else f"{page} page, nothing in flight")
        per_frame = f" ({ms(r['cpu'] / r['frames'])} per frame)" if r["frames"] else ""
        out.append(row(f"Idle {seconds:g} s: {label}",
                       f"{r['frames']} frames, {ms(r['cpu'])} CPU{per_frame}",
                       "0 frames, 0 ms CPU", "—"))

    for page in FRAME_PAGES:
        p50, p99 = frame_figures(results["frames"], page)
        out.append(row(f"UI CPU of one frame, p50 / p99: {page} (headless)",
                       f"{p50:.0f} / {p99:.0f} µs", "— (budget 500 µs)",
                       f"{p50 / 500:.2f} / {p99 / 500:.2f} of budget"))
    for name, b in results.get("access_tree", {}).items():
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}.get(b.get("time_unit", "ns"), 1e-3)
        out.append(row(f"Accessibility tree built and compared, one frame: {name.split('/', 1)[1]} "
                       f"(headless, while a screen reader listens)",
                       f"{b['cpu_time'] * scale:.1f} µs", "— (budget: a few µs)", "—"))
    out.append(row("UI CPU of one frame, p50 / p99: spinner frames in the real window",
                   f"{us(spin['ui_p50'])} / {us(spin['ui_p99'])}", "— (budget 500 µs)",
                   f"{spin['ui_p50'] / 5e-4:.2f} / {spin['ui_p99'] / 5e-4:.2f} of budget"))

    exchange_note = (f"(server at --hash-cost min; {ex['pairs']} rounds of "
                     f"{ex['count']} exchanges in rotating order, median ratio)")
    out.append(row("Exchanges per second: create_account() vs bare OpenSSL loop building a fresh "
                   "TLS configuration and resolving the host name per exchange, as every "
                   f"request does (fair floor) "
                   f"{exchange_note}",
                   f"{ex['fair_rate']['launcher']:.0f}/s", f"{ex['fair_rate']['floor']:.0f}/s",
                   times(ex["fair_rate"]["ratio"])))
    out.append(row("Client CPU per exchange against the fair floor, same runs",
                   us(ex["fair_cpu_per"]["launcher"]), us(ex["fair_cpu_per"]["floor"]),
                   times(ex["fair_cpu_per"]["ratio"])))
    out.append(row("Exchanges per second: create_account() vs bare OpenSSL loop with one TLS "
                   "context and no name lookup for the whole loop, same runs",
                   f"{ex['rate']['launcher']:.0f}/s", f"{ex['rate']['floor']:.0f}/s",
                   times(ex["rate"]["ratio"])))
    out.append(row("Client CPU per exchange against that loop, same runs",
                   us(ex["cpu_per"]["launcher"]), us(ex["cpu_per"]["floor"]),
                   times(ex["cpu_per"]["ratio"])))

    for clients in sorted({c for _, c in server}):
        r = server[("interactive", clients)]
        m = server[("min", clients)]
        out.append(row(f"Server: accounts created per second, {clients} concurrent "
                       f"client{'s' if clients > 1 else ''} (interactive hashing; "
                       f"{r['count']} accounts)",
                       f"{r['rate']:.1f}/s, {ms(r['server_cpu_per'])} CPU each",
                       f"{m['rate']:.0f}/s at --hash-cost min, {ms(m['server_cpu_per'])} each",
                       f"hashing {r['hash_share'] * 100:.0f}% of server CPU"))

    out.extend(store_rows(results["stores"]))
    out.extend(guess_rows(results["guess"]))

    picture_rows = {"decode": "Tile picture to pixels, on the start-up worker",
                    "mipmaps": "Mipmap levels of a tile picture, in one pass",
                    "mipmaps_level_by_level": "Mipmap levels of a tile picture, one level at a "
                                              "time (the former way, for comparison)",
                    "font_atlas": "Font atlas (Noto Sans at 9 sizes, Symbola's arrows), on the "
                                  "start-up worker"}
    for name, b in results["pictures"].items():
        kind, picture = name.split("/")[0], name.split("/")[-1]
        label = picture_rows.get(kind, kind) + (f": {picture}" if "/" in name else "")
        out.append(row(label,
                       f"{b['cpu_time']:.2f} {b['time_unit']} CPU", "—", "—"))
    for name, b in results["protocol"].items():
        out.append(row(f"Protocol record: {name}", f"{b['real_time']:.0f} ns", "—", "—"))
    return "\n".join(out)


def store_rows(stores):
    """Accounts per second on PostgreSQL, one server and two, against one
    server on its SQLite file; for each hashing cost that was measured."""
    names = {("sqlite", 1): "1 server on SQLite", ("postgresql", 1): "1 server on PostgreSQL",
             ("postgresql", 2): "2 server processes on one PostgreSQL"}
    out = []
    for cost in sorted({cost for cost, _, _ in stores}):
        base = stores[(cost, "sqlite", 1)]
        for key in (("postgresql", 1), ("postgresql", 2)):
            r = stores[(cost, *key)]
            out.append(row(f"Accounts created per second, 8 concurrent clients, {cost} hashing "
                           f"({r['count']} accounts): {names[key]} (floor: {names[('sqlite', 1)]})",
                           f"{r['rate']:.1f}/s, {ms(r['server_cpu_per'])} server + "
                           f"{ms(r['database_cpu_per'])} PostgreSQL CPU each",
                           f"{base['rate']:.1f}/s, {ms(base['server_cpu_per'])} each",
                           times(r["rate"] / base["rate"])))
    return out


def stores_table(results, quick):
    """The store rows alone, for `bench/run --stores-only`."""
    lines = [machine_description(results, quick, " --stores-only"), "",
             row("Measure", "Figure", "Floor", "Ratio"), row("---", "---:", "---:", "---:")]
    return "\n".join(lines + store_rows(results["stores"]))


def window_bench_pages(idle):
    return [p for p in idle if p != "spinner"] + ["spinner"]


def seconds(value):
    return f"{value:.2f} s"


def guess_rows(guess):
    """The player's wait for a password change while threads guess
    passwords, against the wait with nobody guessing."""
    setups = guess["setups"]
    floor = setups["floor"]
    out = []
    for key, r in setups.items():
        if key == "floor":
            continue
        out.append(row(f"A player's wait for a password change, p50 / p95, while 16 threads guess "
                       f"passwords ({guess['cost']} hashing; {r['changes']} changes one after "
                       f"another): {r['description']} (floor: nobody guessing)",
                       f"{seconds(r['p50'])} / {seconds(r['p95'])}; {r['changed']} changed, "
                       f"{r['refused']} told \"Too many attempts\", {r['failed']} with no "
                       f"answer within 30 s or another text; {r['guesses']} guesses, "
                       f"{r['guesses_throttled']} of them throttled; server CPU "
                       f"{r['server_cpu']:.1f} s",
                       f"{seconds(floor['p50'])} / {seconds(floor['p95'])}",
                       f"p95 {times(r['p95'] / floor['p95'])} (goal: p95 under 1 s)"))
    return out


def guess_table(results, quick):
    """The guessing rows alone, for `bench/run --guess-only`."""
    lines = [machine_description(results, quick, " --guess-only"), "",
             row("Measure", "Figure", "Floor", "Ratio"), row("---", "---:", "---:", "---:")]
    return "\n".join(lines + guess_rows(results["guess"]))
