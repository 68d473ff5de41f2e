#!/usr/bin/env python3
"""The include check on the server's rooms: small source trees with one
include each, which the check must pass or refuse.

Usage: check_layers_test.py CHECK_LAYERS_SCRIPT
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else "tools/check_layers.py"

# (file, what it includes, whether the check accepts it)
CASES = [
    ("server/main.cpp", "server/front/account_server.hpp", True),
    ("server/server_options.hpp", "server/service/throttle.hpp", True),
    ("server/front/connection.cpp", "server/service/account_service.hpp", True),
    ("server/front/account_server.cpp", "server/store/open_store.hpp", True),
    ("server/front/connection.cpp", "net/sockets.hpp", True),
    ("server/service/throttle.hpp", "server/store/account_store.hpp", True),
    ("server/service/account_service.cpp", "credentials/credential_rules.hpp", True),
    ("server/store/open_store.cpp", "server/store/sqlite/sqlite_account_store.hpp", True),
    ("server/store/open_store.cpp", "server/store/postgres/postgres_account_store.hpp", True),
    ("server/store/sqlite/sqlite_attempts.hpp", "server/store/account_store.hpp", True),
    ("server/store/postgres/postgres_pool.cpp", "server/log/request_log.hpp", True),
    ("server/store/sqlite/sqlite_account_store.cpp", "server/store/sqlite/timed_mutex.hpp", True),
    # up the staircase
    ("server/front/account_server.hpp", "server/server_options.hpp", False),
    ("server/service/account_service.cpp", "server/front/connection.hpp", False),
    ("server/store/account_store.cpp", "server/store/sqlite/sqlite_account_store.hpp", False),
    ("server/store/account_store.hpp", "server/store/open_store.hpp", False),
    ("server/store/sqlite/sqlite_account_store.cpp", "server/store/open_store.hpp", False),
    ("server/store/postgres/postgres_pool.cpp", "server/service/throttle.hpp", False),
    ("server/log/request_log.cpp", "server/front/connection.hpp", False),
    # the service knows the store only through its interfaces
    ("server/service/account_service.cpp", "server/store/open_store.hpp", False),
    ("server/service/throttle.cpp", "server/store/sqlite/sqlite_account_store.hpp", False),
    # the backends know nothing of each other
    ("server/store/sqlite/sqlite_account_store.cpp", "server/store/postgres/postgres_pool.hpp", False),
    # a folder that is no room, and the launcher's own modules
    ("server/extra/helper.cpp", "server/store/account_store.hpp", False),
    ("server/front/connection.cpp", "server/extra/helper.hpp", False),
    ("server/front/connection.cpp", "ui/widgets.hpp", False),
    ("src/app/launcher_app.cpp", "server/store/account_store.hpp", False),
]


def check(file: str, include: str) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "src").mkdir()
        source = root / file
        source.parent.mkdir(parents=True, exist_ok=True)
        source.write_text(f'#include "{include}"\n', encoding="utf-8")
        return subprocess.run([sys.executable, CHECK, str(root)], capture_output=True, text=True)


class ServerRooms(unittest.TestCase):
    def test_each_include_is_judged_by_its_rooms(self):
        for file, include, accepted in CASES:
            with self.subTest(file=file, include=include):
                result = check(file, include)
                self.assertEqual(result.returncode == 0, accepted, result.stdout)
                if not accepted:
                    self.assertIn(file, result.stdout)


if __name__ == "__main__":
    unittest.main()
