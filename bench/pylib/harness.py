"""Process plumbing for bench/run: children with bounded waits, their CPU time
and peak memory, a private Xvfb, the reference account server and a listener
that never answers. Everything listens on loopback only."""

import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class BenchError(Exception):
    """A benchmark could not run (not a slow result: those are only reported)."""


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(sorted_values, q):
    if not sorted_values:
        return float("nan")
    return sorted_values[min(len(sorted_values) - 1, int(q * len(sorted_values)))]


def parse_fields(line):
    """'a=1 b=2' -> {'a': '1', 'b': '2'}"""
    return dict(part.split("=", 1) for part in line.split() if "=" in part)


def read_line(stream, timeout, what):
    """One line from a child's pipe, or BenchError after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    buffer = b""
    fd = stream.fileno()
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise BenchError(f"timed out waiting for {what}")
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        byte = os.read(fd, 1)
        if not byte:
            raise BenchError(f"{what}: the program ended first")
        if byte == b"\n":
            return buffer.decode(errors="replace")
        buffer += byte


def process_cpu_seconds(pid):
    """User + system CPU time of a running process and all its threads,
    including threads that have ended (clock-tick resolution)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def live_threads_cpu_seconds(pid):
    """CPU time of the threads a process has now, in nanoseconds' resolution
    (/proc/PID/task/*/schedstat); for spans over which no thread ends."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total / 1e9


class Child:
    """A started program; `finish()` reaps it with its resource usage."""

    def __init__(self, argv, env=None, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL):
        self.started_ns = time.monotonic_ns()
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                     stdout=stdout, stderr=stderr)
        self.pid = self.proc.pid
        self.rusage = None
        self.status = None

    def finish(self, timeout, what, terminate=False):
        """Waits (at most `timeout` s) for the end; returns the exit status."""
        if terminate:
            self.proc.send_signal(signal.SIGTERM)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                break
            if time.monotonic() > deadline:
                self.proc.kill()
                os.wait4(self.pid, 0)
                raise BenchError(f"{what} did not end within {timeout} s")
            time.sleep(0.005)
        self.status = os.waitstatus_to_exitcode(status)
        self.proc.returncode = self.status  # reaped here, not by Popen
        self.rusage = rusage
        return self.status

    def exited(self):
        """True once the program has ended (it stays unreaped for finish())."""
        if self.status is not None:
            return True
        info = os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
        return info is not None

    def peak_rss_mib(self):
        return self.rusage.ru_maxrss / 1024.0

    def kill(self):
        if self.status is None:
            try:
                self.proc.kill()
                self.finish(10, "a killed program")
            except (ProcessLookupError, BenchError):
                pass


class Xvfb:
    """A private X server on a display number of its own. Servers that other
    programs start and stop at the same time race for the low numbers that
    -displayfd searches first, and a -displayfd server takes no lock file; so
    the number is drawn at random from a wide range, the server locks it, and
    it is used once its lock file names it and it answers."""

    def __init__(self):
        # The launcher's own cache (its stored shader program) is the bench's:
        # filled by the first start, as on a player's machine, and removed at
        # the end. The OpenGL driver's shader cache stays where it was.
        self.cache_dir = tempfile.mkdtemp(prefix="zelquin-bench-cache-")
        user_caches = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
        self.mesa_cache_dir = os.environ.get("MESA_SHADER_CACHE_DIR") or os.path.join(
            user_caches, "mesa_shader_cache")
        for _ in range(8):
            number = random.randrange(200, 30200)
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_ready(number):
                self.display = f":{number}"
                return
            self.close()
        raise BenchError("Xvfb did not start")

    def _wait_ready(self, number):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                with open(f"/tmp/.X{number}-lock") as lock:
                    owner = lock.read().strip()
            except OSError:
                owner = ""
            if owner == str(self.proc.pid) and subprocess.run(
                    ["xdpyinfo", "-display", f":{number}"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL).returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display, XDG_CACHE_HOME=self.cache_dir,
                   MESA_SHADER_CACHE_DIR=self.mesa_cache_dir)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.cache_dir, ignore_errors=True)


class AccountServer:
    """The reference server on an ephemeral loopback port with a fresh database."""

    def __init__(self, binary, source_dir, hash_cost, db_dir, db=None, extra_arguments=()):
        """`db`: the store location for --db (a postgresql:// URI); by
        default a fresh SQLite file in `db_dir`. `extra_arguments` come last
        and so override the defaults."""
        self.db_dir = tempfile.mkdtemp(prefix="zelquin-bench-db-", dir=db_dir)
        self.log_path = os.path.join(self.db_dir, "server.log")
        with open(self.log_path, "wb") as log:
            self.child = Child(
                [binary, "--listen", "127.0.0.1:0",
                 "--db", db or os.path.join(self.db_dir, "accounts.db"),
                 "--cert", os.path.join(source_dir, "assets/account_server_cert.der"),
                 "--key", os.path.join(source_dir, "assets/dev_server_key.pem"),
                 "--hash-cost", hash_cost,
                 # Every benchmark client comes from 127.0.0.1.
                 "--max-connections-per-address", "1024", "--requests-per-address", "0",
                 *extra_arguments],
                stdout=subprocess.DEVNULL, stderr=log)
        self.pid = self.child.pid
        deadline = time.monotonic() + 20
        while True:
            with open(self.log_path, errors="replace") as log:
                match = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
            if match:
                self.port = int(match.group(1))
                break
            if self.child.exited() or time.monotonic() > deadline:
                self.close()
                raise BenchError("the account server did not start")
            time.sleep(0.01)

    def cpu_seconds(self):
        return process_cpu_seconds(self.pid)

    def close(self):
        if self.child.status is None:
            try:
                self.child.finish(20, "the account server", terminate=True)
            except BenchError:
                pass
        for name in os.listdir(self.db_dir):
            os.unlink(os.path.join(self.db_dir, name))
        os.rmdir(self.db_dir)


class StalledListener:
    """Accepts TCP connections in the kernel's backlog and never reads or
    answers: every TLS handshake against it waits for its deadline."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(256)
        self.port = self.sock.getsockname()[1]

    def close(self):
        self.sock.close()
