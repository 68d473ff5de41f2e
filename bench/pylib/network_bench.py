"""Exchange benchmarks against the reference account server on loopback: the
launcher's create_account() against the bare OpenSSL loop, and the server's
accounts per second with 1, 2 and 8 concurrent clients."""

import itertools

from harness import AccountServer, BenchError, Child, median, parse_fields

_run_ids = itertools.count()


def run_loop(binary, port, count, threads=1, cert=None, extra=()):
    """Runs one exchange loop to its end; returns its figures."""
    prefix = f"b{next(_run_ids)}x"
    argv = [binary, "--port", str(port), "--count", str(count), "--threads", str(threads),
            "--prefix", prefix]
    if cert:
        argv += ["--cert", cert]
    argv += list(extra)
    child = Child(argv)
    try:
        fields = parse_fields(child.proc.stdout.readline().decode())
        if child.finish(600, binary) != 0 or "exchanges" not in fields:
            raise BenchError(f"{binary} ended with status {child.status}")
    finally:
        child.kill()
    succeeded = int(fields["succeeded"])
    if succeeded != count:
        raise BenchError(f"{binary}: only {succeeded} of {count} exchanges succeeded")
    wall = int(fields["wall_ns"]) / 1e9
    return {"rate": count / wall, "wall": wall, "cpu_per": int(fields["cpu_ns"]) / 1e9 / count}


def exchanges(bins, cert, pairs, count, db_dir):
    """create_account() against two bare loops, in rounds whose order rotates,
    against a server whose hashing is made cheap (--hash-cost min). The fair
    floor builds a fresh TLS configuration for every exchange, as the launcher
    does for every request; the other keeps one for the whole loop."""
    server = AccountServer(bins["zelquin-account-server"], bins["source"], "min", db_dir)
    runs = {
        "floor": lambda n: run_loop(bins["bench-floor-tls"], server.port, n, cert=cert),
        "fair": lambda n: run_loop(bins["bench-floor-tls"], server.port, n, cert=cert,
                                   extra=("--fresh-context", "1")),
        "client": lambda n: run_loop(bins["bench-account-client"], server.port, n),
    }
    order = list(runs)
    results = {name: [] for name in runs}
    try:
        for run in runs.values():
            run(max(2, count // 10))
        for i in range(pairs):
            for name in order[i % 3:] + order[:i % 3]:
                results[name].append(runs[name](count))
    finally:
        server.close()

    def summary(key, floor):
        clients, floors = results["client"], results[floor]
        return {
            "launcher": median([c[key] for c in clients]),
            "floor": median([f[key] for f in floors]),
            "ratio": median([c[key] / f[key] for c, f in zip(clients, floors)]),
        }

    return {"rate": summary("rate", "floor"), "cpu_per": summary("cpu_per", "floor"),
            "fair_rate": summary("rate", "fair"), "fair_cpu_per": summary("cpu_per", "fair"),
            "pairs": pairs, "count": count}


def server_throughput(bins, cert, concurrencies, seconds, db_dir):
    """Accounts per second at the real (interactive) hashing cost and at the
    minimum cost, and the server's CPU time per account for both: the share
    of hashing is what the minimum cost saves."""
    results = {}
    for cost in ("interactive", "min"):
        server = AccountServer(bins["zelquin-account-server"], bins["source"], cost, db_dir)
        try:
            warm = run_loop(bins["bench-floor-tls"], server.port, 3, cert=cert)
            for clients in concurrencies:
                # Sized from the warm-up so that each run lasts about `seconds`.
                count = max(clients, int(seconds * warm["rate"] * min(clients, 2)))
                cpu_before = server.cpu_seconds()
                run = run_loop(bins["bench-floor-tls"], server.port, count, clients, cert=cert)
                cpu = server.cpu_seconds() - cpu_before
                results[(cost, clients)] = {"rate": run["rate"], "count": count,
                                            "server_cpu_per": cpu / count}
        finally:
            server.close()
    for clients in concurrencies:
        interactive = results[("interactive", clients)]["server_cpu_per"]
        minimum = results[("min", clients)]["server_cpu_per"]
        results[("interactive", clients)]["hash_share"] = (
            max(0.0, 1.0 - minimum / interactive) if interactive > 0 else float("nan"))
    return results
