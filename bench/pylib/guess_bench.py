"""A real player's wait for a password change while 16 threads guess
passwords, against the reference server at a given hashing cost: with no
guessers (the floor), with throttling off, and with the default limits with
the guessers at one address or at 16, against another account or against the
player's own."""

import itertools

from harness import AccountServer, BenchError, Child, parse_fields, percentile

GUESSERS = 16
# Without throttling every change waits behind the guessers' hashes for
# many seconds: fewer changes keep the run short.
UNTHROTTLED_CHANGES = 5
# (key, description, server arguments, guessers, guesser addresses, target)
SETUPS = (
    ("floor", "no guessers", (), 0, 1, "other"),
    ("off", "throttling off, guessers at one address, another account",
     ("--lock-after-failures", "0"), GUESSERS, 1, "other"),
    ("one-address", "default limits, guessers at one address, another account",
     ("--requests-per-address", "30"), GUESSERS, 1, "other"),
    ("many-addresses", "default limits, guessers at 16 addresses, another account",
     ("--requests-per-address", "30"), GUESSERS, GUESSERS, "other"),
    ("same-account", "default limits, guessers at 16 addresses, the player's own account",
     ("--requests-per-address", "30"), GUESSERS, GUESSERS, "same"),
)

_run_ids = itertools.count()


def _run(binary, cert, port, guessers, addresses, target_is_player, changes, pause_ms,
         warmup_ms):
    run = next(_run_ids)
    player = f"player {run}"
    target = player if target_is_player else f"victim {run}"
    child = Child([binary, "--port", str(port), "--cert", cert, "--player", player,
                   "--target", target, "--guessers", str(guessers), "--guesser-addresses",
                   str(addresses), "--changes", str(changes), "--pause-ms", str(pause_ms),
                   "--warmup-ms", str(warmup_ms)],
                  stderr=None)  # it names the player's changes that went wrong
    try:
        fields = parse_fields(child.proc.stdout.readline().decode())
        if child.finish(900, binary) != 0 or "waits_ms" not in fields:
            raise BenchError(f"{binary} ended with status {child.status}")
    finally:
        child.kill()
    waits = sorted(float(w) / 1e3 for w in fields["waits_ms"].split(","))
    return {"p50": percentile(waits, 0.5), "p95": percentile(waits, 0.95),
            "changes": int(fields["changes"]), "changed": int(fields["changed"]),
            "refused": int(fields["throttled"]), "failed": int(fields["failed"]),
            "guesses": int(fields["guesses"]),
            "guesses_throttled": int(fields["guesses_throttled"]),
            "wall": int(fields["wall_ns"]) / 1e9}


def player_wait(bins, cert, db_dir, cost, changes, pause_ms, warmup_ms):
    """{setup key: figures}; each setup on a server of its own."""
    results = {}
    for key, description, arguments, guessers, addresses, target in SETUPS:
        server = AccountServer(bins["zelquin-account-server"], bins["source"], cost, db_dir,
                               extra_arguments=arguments)
        try:
            cpu_before = server.cpu_seconds()
            figures = _run(bins["bench-guess-load"], cert, server.port, guessers, addresses,
                           target == "same",
                           min(changes, UNTHROTTLED_CHANGES) if key == "off" else changes,
                           pause_ms, warmup_ms)
            figures["server_cpu"] = server.cpu_seconds() - cpu_before
        finally:
            server.close()
        figures["description"] = description
        results[key] = figures
    return {"cost": cost, "setups": results}
