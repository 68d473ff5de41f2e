"""Capacity on paper: the server's CPU per new account at each hashing cost,
PostgreSQL's CPU per new account, and the database's bytes per account, all
measured; from them the servers and the database a community needs for N
sign-ups an hour at its peak."""

import math
import os
import subprocess

from harness import AccountServer
from postgres_bench import POSTGRES_BIN, PostgresCluster, _loops_together

COSTS = ("min", "interactive", "moderate")
# Argon2id memory per hash in MiB (libsodium's limits for each cost).
HASH_MEMORY_MIB = {"min": 0.008, "interactive": 64, "moderate": 256}
SIGNUPS_PER_HOUR = (1_000, 10_000, 100_000, 1_000_000)
CORES_PER_SERVER = 2
BUSY = 0.7  # the most a core is planned to be busy at the peak
CONNECTIONS_PER_SERVER = 4  # the server's PostgreSQL pool
# PostgreSQL's default max_connections less its superuser reserve.
DATABASE_CONNECTIONS = 100 - 3
ROWS_FOR_SIZE = 100_000


def _psql(uri, sql):
    return subprocess.run([f"{POSTGRES_BIN}/psql", "-qAt", "-d", uri, "-c", sql], check=True,
                          capture_output=True, text=True).stdout.strip()


def _bytes_per_account(uri):
    """The accounts table with its unique index, per row, once it holds
    ROWS_FOR_SIZE rows shaped like the real ones (the hash copied from a
    real account, names of 10 to 12 characters)."""
    _psql(uri, "INSERT INTO accounts (username, password_hash, created_ms, password_changed_ms)"
               " SELECT 'Player ' || g, (SELECT password_hash FROM accounts LIMIT 1),"
               " 1700000000000, 1700000000000"
               f" FROM generate_series(1, {ROWS_FOR_SIZE}) g")
    _psql(uri, "VACUUM ANALYZE accounts")
    size, rows = _psql(uri, "SELECT pg_total_relation_size('accounts'), count(*) FROM accounts"
                       ).split("|")
    return int(size) / int(rows)


def measure(bins, cert, seconds, db_dir, costs=COSTS, clients=4):
    """{cost: {server_cpu_per, database_cpu_per, count, load_before, load_after}}
    and the bytes per account, on one server on a fresh PostgreSQL database
    per cost, `clients` client threads creating new accounts for about
    `seconds`."""
    results = {}
    cluster = PostgresCluster(db_dir)
    try:
        for cost in costs:
            uri = cluster.create_database()
            server = AccountServer(bins["zelquin-account-server"], bins["source"], cost, db_dir,
                                   uri)
            try:
                warm = _loops_together(bins["bench-floor-tls"], cert, [(server.port, 3, 1)])
                count = max(clients * 4, int(seconds * warm * 2))
                load_before = os.getloadavg()[0]
                cpu_before, db_before = server.cpu_seconds(), cluster.cpu_seconds()
                _loops_together(bins["bench-floor-tls"], cert, [(server.port, count, clients)])
                cpu = server.cpu_seconds() - cpu_before
                db_cpu = cluster.cpu_seconds() - db_before
                results[cost] = {"server_cpu_per": cpu / count, "database_cpu_per": db_cpu / count,
                                 "count": count, "load_before": load_before,
                                 "load_after": os.getloadavg()[0]}
            finally:
                server.close()
            if "bytes_per_account" not in results:
                results["bytes_per_account"] = _bytes_per_account(uri)
    finally:
        cluster.close()
    # The database's work per account (a name check, the insert, the
    # throttle's record) does not depend on the hashing cost, while its CPU
    # is read in clock ticks of 10 ms: the run with the most accounts
    # measures it best.
    most = max((c for c in costs), key=lambda c: results[c]["count"])
    results["database_cpu_per"] = results[most]["database_cpu_per"]
    results["database_cpu_from"] = most
    return results


def plan(measured, cost, signups_per_hour):
    """Servers and database for a peak of `signups_per_hour`."""
    rate = signups_per_hour / 3600
    server_cores = rate * measured[cost]["server_cpu_per"] / BUSY
    database_cores = rate * measured["database_cpu_per"] / BUSY
    servers = max(1, math.ceil(server_cores / CORES_PER_SERVER))
    connections = servers * CONNECTIONS_PER_SERVER
    if connections > DATABASE_CONNECTIONS:
        first = "PostgreSQL's connections (raise max_connections)"
    elif server_cores >= database_cores:
        first = "the servers' CPU (hashing)"
    else:
        first = "PostgreSQL's CPU"
    return {"rate": rate, "server_cores": server_cores, "servers": servers,
            "connections": connections,
            # Every core of a server may hash at once.
            "hash_memory_mib": CORES_PER_SERVER * HASH_MEMORY_MIB[cost],
            "database_cores": database_cores,
            "database_growth_mib": signups_per_hour * measured["bytes_per_account"] / 2**20,
            "first": first}


def tables(measured):
    """The measured rows, then the plan for each peak at each measured cost."""
    lines = ["| Hash cost | Accounts per second per server core | Server CPU per account |"
             " PostgreSQL CPU per account | Accounts measured | Load average before / after |",
             "|---|---:|---:|---:|---:|---:|"]
    costs = [c for c in COSTS if c in measured]
    for cost in costs:
        m = measured[cost]
        # A tiny (--quick) run may measure no CPU tick at all.
        per_core = f"{1 / m['server_cpu_per']:.1f}" if m["server_cpu_per"] > 0 else "-"
        lines.append(f"| {cost} | {per_core} | "
                     f"{m['server_cpu_per'] * 1e3:.1f} ms | {m['database_cpu_per'] * 1e3:.2f} ms | "
                     f"{m['count']} | {m['load_before']:.2f} / {m['load_after']:.2f} |")
    lines += ["", f"PostgreSQL's accounts table with its unique index: "
              f"{measured['bytes_per_account']:.0f} bytes per account "
              f"(at {ROWS_FOR_SIZE:,} accounts). The plan takes PostgreSQL's CPU per account "
              f"from the {measured['database_cpu_from']} run (the most accounts; the database's "
              "work does not depend on the hashing cost).", "",
              f"| Sign-ups an hour at the peak | Hash cost | Server cores ({BUSY:.0%} busy) |"
              f" Servers of {CORES_PER_SERVER} cores | Hashing memory per server |"
              f" PostgreSQL cores ({BUSY:.0%} busy) | PostgreSQL connections |"
              " Database growth in that hour | Saturates first |",
              "|---:|---|---:|---:|---:|---:|---:|---:|---|"]
    for signups in SIGNUPS_PER_HOUR:
        for cost in (c for c in costs if c != "min"):
            p = plan(measured, cost, signups)
            lines.append(f"| {signups:,} ({p['rate']:.1f}/s) | {cost} | "
                         f"{p['server_cores']:.2f} | {p['servers']} | "
                         f"{p['hash_memory_mib']:.0f} MiB | {p['database_cores']:.3f} | "
                         f"{p['connections']} | "
                         f"{p['database_growth_mib']:.1f} MiB | {p['first']} |")
    return "\n".join(lines)
