#!/usr/bin/env python3
"""scripts/setup.sh against a stand-in package system (dpkg-query, apt-get and sudo on the PATH
that answer from a table and write down how they were called): it asks dpkg once for all its
packages, installs exactly those not installed, and nothing when everything is there.

    setup_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# dpkg-query -W -f=FORMAT PACKAGE...: each package of the table (FAKE_DPKG_STATES, "name state"
# lines; FAKE_DPKG_OTHERS the state of every other package, or "unknown") is printed in FORMAT;
# a package dpkg does not know is named on stderr and makes the status 1, as dpkg-query does.
FAKE_DPKG_QUERY = r'''#!/usr/bin/env python3
import os, sys
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("\t".join(["dpkg-query"] + sys.argv[1:]).replace("\n", "\\n") + "\n")
args = sys.argv[1:]
assert args[0] == "-W" and args[1].startswith("-f="), args
form = args[1][3:].replace("\\n", "\n")
states = dict(line.split(" ", 1) for line in open(os.environ["FAKE_DPKG_STATES"]).read().splitlines() if line)
status = 0
for name in args[2:]:
    state = states.get(name, os.environ["FAKE_DPKG_OTHERS"])
    if state == "unknown":
        sys.stderr.write("dpkg-query: no packages found matching %s\n" % name)
        status = 1
    else:
        sys.stdout.write(form.replace("${Package}", name).replace("${Status}", state))
sys.exit(status)
'''
FAKE_APT_GET = '#!/bin/sh\n(IFS="$(printf \'\\t\')"; echo "apt-get\t$*") >>"$FAKE_LOG"\n'
FAKE_SUDO = '#!/bin/sh\nexec "$@"\n'

INSTALLED = "install ok installed"


class Setup(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vesk-setup-")
        self.tools = os.path.join(self.dir, "tools")
        os.mkdir(self.tools)
        for name, text in (("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", FAKE_APT_GET), ("sudo", FAKE_SUDO)):
            path = os.path.join(self.tools, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_setup(self, states, others):
        """Runs setup.sh with the stand-ins; returns (result, the calls made: their words)."""
        log = os.path.join(self.dir, "calls")
        open(log, "w").close()
        with open(os.path.join(self.dir, "states"), "w") as f:
            f.write("".join("%s %s\n" % item for item in states.items()))
        env = dict(os.environ, PATH=self.tools + ":" + os.environ["PATH"], FAKE_LOG=log,
                   FAKE_DPKG_STATES=os.path.join(self.dir, "states"), FAKE_DPKG_OTHERS=others)
        result = subprocess.run(["bash", os.path.join(ROOT, "scripts", "setup.sh")], capture_output=True, text=True,
                                env=env, timeout=120)
        with open(log) as f:
            return result, [line.split("\t") for line in f.read().splitlines()]

    def test_one_query_and_only_the_missing_packages_installed(self):
        # (what dpkg says of a few packages, of all the others; what must be installed: None for
        # nothing, "all" for every package asked for)
        cases = [
            ({}, INSTALLED, None),
            ({"xdotool": "unknown", "openbox": "deinstall ok config-files", "mosquitto": "install ok unpacked",
              "cmake": "install ok half-configured"}, INSTALLED, ["cmake", "mosquitto", "openbox", "xdotool"]),
            ({}, "unknown", "all"),  # a fresh machine
        ]
        for states, others, expected in cases:
            with self.subTest(states=states, others=others):
                result, calls = self.run_setup(states, others)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                queries = [c for c in calls if c[0] == "dpkg-query"]
                self.assertEqual(len(queries), 1, calls)
                asked = queries[0][3:]
                self.assertIn("mosquitto", asked)
                installs = [c[1:] for c in calls if c[0] == "apt-get"]
                if expected is None:
                    self.assertEqual(installs, [])
                    self.assertEqual(result.stdout, "")
                    continue
                self.assertEqual(installs[0], ["update", "-qq"])
                self.assertEqual(installs[1][:4], ["install", "-y", "-qq", "--no-install-recommends"])
                wanted = asked if expected == "all" else expected
                self.assertEqual(sorted(installs[1][4:]), sorted(wanted))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
