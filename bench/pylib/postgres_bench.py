"""Accounts per second with the store behind the server: one server on its
embedded SQLite file, one server on PostgreSQL, and two server processes on
one PostgreSQL database, each at the interactive and at the minimum hashing
cost (the minimum cost shows what the store and TLS cost on their own)."""

import ctypes
import itertools
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time

from harness import CLOCK_TICKS, AccountServer, BenchError, Child, parse_fields, process_cpu_seconds

POSTGRES_BIN = "/usr/lib/postgresql/15/bin"
SETUPS = (("sqlite", 1), ("postgresql", 1), ("postgresql", 2))


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _as_user(uid, gid):
    """preexec_fn: run as `uid` (PostgreSQL refuses root), and end with this
    process (SIGQUIT on its death) so that no server outlives the benchmark."""
    libc = ctypes.CDLL(None, use_errno=True)

    def switch():
        if os.geteuid() == 0:
            os.setgroups([])
            os.setgid(gid)
            os.setuid(uid)
        libc.prctl(1, signal.SIGQUIT)  # PR_SET_PDEATHSIG, after the switch that clears it
    return switch


class PostgresCluster:
    """A throwaway cluster with Debian's PostgreSQL 15 on a free loopback port,
    as a deployment runs it: fsync on, synchronous commits."""

    def __init__(self, base_dir):
        self.dir = tempfile.mkdtemp(prefix="zelquin-bench-pg-", dir=base_dir)
        self.child = None
        self.databases = 0
        uid, gid = os.geteuid(), os.getegid()
        if uid == 0:
            nobody = pwd.getpwnam("nobody")
            uid, gid = nobody.pw_uid, nobody.pw_gid
            os.chown(self.dir, uid, gid)
        self.preexec = _as_user(uid, gid)
        data = os.path.join(self.dir, "data")
        log = os.path.join(self.dir, "postgres.log")
        with open(log, "ab") as out:
            init = subprocess.run([f"{POSTGRES_BIN}/initdb", "-D", data, "-U", "zelquin",
                                   "--auth=trust", "--encoding=UTF8", "--locale=C.UTF-8",
                                   "--no-instructions"],
                                  cwd=self.dir, stdout=out, stderr=out, timeout=300,
                                  preexec_fn=self.preexec)
        if init.returncode != 0:
            self.close()
            raise BenchError("initdb failed (see its log)")
        self.port = _free_port()
        with open(log, "ab") as out:
            self.child = subprocess.Popen(
                [f"{POSTGRES_BIN}/postgres", "-D", data, "-p", str(self.port),
                 "-c", "listen_addresses=127.0.0.1", "-c", "unix_socket_directories="],
                cwd=self.dir, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                preexec_fn=self.preexec)
        deadline = time.monotonic() + 60
        while subprocess.run([f"{POSTGRES_BIN}/pg_isready", "-q", "-h", "127.0.0.1", "-p",
                              str(self.port)]).returncode != 0:
            if self.child.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise BenchError("PostgreSQL did not start")
            time.sleep(0.1)

    def cpu_seconds(self):
        """CPU time of the postmaster and of the processes it runs now (the
        servers' sessions stay open for their lifetime, so a span between two
        readings is counted whole)."""
        total = process_cpu_seconds(self.child.pid)
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[1]) == self.child.pid:
                    total += (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
        return total

    def uri(self, database):
        return f"postgresql://zelquin@127.0.0.1:{self.port}/{database}"

    def create_database(self):
        self.databases += 1
        name = f"bench_{self.databases}"
        subprocess.run([f"{POSTGRES_BIN}/psql", "-q", "-d", self.uri("postgres"), "-c",
                        f"CREATE DATABASE {name}"], check=True, stdout=subprocess.DEVNULL)
        return self.uri(name)

    def close(self):
        if self.child and self.child.poll() is None:
            self.child.send_signal(signal.SIGINT)  # fast shutdown
            try:
                self.child.wait(60)
            except subprocess.TimeoutExpired:
                self.child.kill()
                self.child.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


_run_ids = itertools.count()


def _loops_together(binary, cert, loads):
    """Runs one client loop per (port, count, threads) at the same time;
    returns the accounts created per second over the longest of them."""
    children = [Child([binary, "--port", str(port), "--count", str(count), "--threads",
                       str(threads), "--prefix", f"p{next(_run_ids)}x", "--cert", cert])
                for port, count, threads in loads]
    # Every loop is reaped before any failure is raised.
    outcomes = []
    for child in children:
        fields = parse_fields(child.proc.stdout.readline().decode())
        outcomes.append((child.finish(900, binary), fields))
    walls = []
    for (status, fields), (_, count, _) in zip(outcomes, loads):
        if status != 0 or int(fields.get("succeeded", -1)) != count:
            raise BenchError(f"{binary}: not every exchange succeeded ({fields})")
        walls.append(int(fields["wall_ns"]) / 1e9)
    return sum(load[1] for load in loads) / max(walls)


def shared_store(bins, cert, seconds, db_dir, costs=("interactive", "min"),
                 clients=8):
    """{(cost, store, servers): {rate, count, server_cpu_per}}: `clients`
    concurrent client threads in all, split evenly over the servers."""
    results = {}
    cluster = PostgresCluster(db_dir)
    try:
        for cost in costs:
            for store, count_servers in SETUPS:
                location = cluster.create_database() if store == "postgresql" else None
                servers = []
                try:
                    for _ in range(count_servers):
                        servers.append(AccountServer(bins["zelquin-account-server"],
                                                     bins["source"], cost, db_dir, location))
                    # Sized from a one-client warm-up so that the run lasts about `seconds`.
                    warm = _loops_together(bins["bench-floor-tls"], cert,
                                           [(servers[0].port, 3, 1)])
                    per_server = max(clients, int(seconds * warm * 2 / count_servers))
                    cpu_before = sum(s.cpu_seconds() for s in servers)
                    db_cpu_before = cluster.cpu_seconds()
                    rate = _loops_together(
                        bins["bench-floor-tls"], cert,
                        [(s.port, per_server, clients // count_servers) for s in servers])
                    cpu = sum(s.cpu_seconds() for s in servers) - cpu_before
                    db_cpu = cluster.cpu_seconds() - db_cpu_before if location else 0.0
                    total = per_server * count_servers
                    results[(cost, store, count_servers)] = {
                        "rate": rate, "count": total, "server_cpu_per": cpu / total,
                        "database_cpu_per": db_cpu / total}
                finally:
                    for server in servers:
                        server.close()
    finally:
        cluster.close()
    return results
