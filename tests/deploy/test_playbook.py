"""The Ansible playbook with Debian's real ansible-core against this machine: the first run
installs the medium's PPDs and says changed, the second says changed=0, a third after
one PPD changed replaces that one, and a refused PPD fails the host with its reason. The
copy of the medium never counts as a change and is removed.

Runs in a mount namespace of its own whose CUPS model folder is a tmpfs, so the machine's
own folder is never touched; skips with the reason where that cannot be made.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import private_cups  # noqa: E402
from ppd_fixtures import HTML_PAGE, gz, ppd  # noqa: E402

ARGS = None
SKIPPED = 77
MODEL = private_cups.MODEL_FOLDER


def run_playbook(test, playbook, medium, *extra, env=None):
    """Runs the playbook on this machine with the medium and extra arguments; returns its
    stats for localhost and the installer's JSON."""
    result = subprocess.run(
        ["ansible-playbook", "-i", "localhost,", "-c", "local", playbook,
         "-e", "ppd_medium=" + medium,
         # Root becomes root without sudo, which a test machine may not have.
         "-e", "ansible_become_method=su", *extra],
        capture_output=True, text=True, timeout=600,
        env=dict(env or os.environ, ANSIBLE_STDOUT_CALLBACK="json", ANSIBLE_NOCOLOR="1"))
    try:
        output = json.loads(result.stdout)
    except ValueError:
        test.fail("no JSON from ansible-playbook:\n%s\n%s" % (result.stdout, result.stderr))
    report = None
    for play in output["plays"]:
        for task in play["tasks"]:
            host = task["hosts"].get("localhost", {})
            if task["task"]["name"] == "Run the installer" and "stdout" in host:
                report = json.loads(host["stdout"])
    return output["stats"]["localhost"], report


def lay_out_medium(args):
    """A scratch folder laid out as the medium the playbook copies: the command line, the
    helper and the PPD checker, with no PPDs yet. Returns its path."""
    medium = tempfile.mkdtemp(prefix="ppd-medium-")
    os.chmod(medium, 0o755)
    shutil.copy2(args.cli, os.path.join(medium, "ppd-installer-cli"))
    shutil.copy2(args.helper, os.path.join(medium, "ppd-installer-helper"))
    shutil.copy2(os.path.join(os.path.dirname(args.cli), "ppd-installer-checker"), medium)
    return medium


def arguments_and_namespace(*names):
    """The arguments both playbook tests take, and the names given; then this process
    re-run in a mount namespace of its own. Returns the arguments, the rest for unittest,
    and why the test cannot run here (None when it can)."""
    parser = argparse.ArgumentParser()
    for name in ("--cli", "--helper", "--playbook") + names:
        parser.add_argument(name, required=True)
    args, rest = parser.parse_known_args()
    if not shutil.which("ansible-playbook"):
        return args, rest, ("ansible-playbook is not installed (scripts/install-deps.sh "
                            "installs ansible-core)")
    return args, rest, private_cups.reexec_in_namespace()


class PlaybookTest(unittest.TestCase):
    def setUp(self):
        self.medium = lay_out_medium(ARGS)
        self.ppds = os.path.join(self.medium, "PPDs")
        os.mkdir(self.ppds)
        self.files = {"Alpha 100.ppd": ppd("Alpha 100"), "beta.ppd.gz": gz(ppd("Beta 200")),
                      "Gamma.PPD": ppd("Gamma 3")}
        for name, content in self.files.items():
            self.write(name, content)

    def tearDown(self):
        shutil.rmtree(self.medium, ignore_errors=True)
        for name in os.listdir(MODEL):
            os.unlink(os.path.join(MODEL, name))

    def write(self, name, content):
        with open(os.path.join(self.ppds, name), "wb") as f:
            f.write(content)

    def installed(self):
        result = {}
        for name in os.listdir(MODEL):
            with open(os.path.join(MODEL, name), "rb") as f:
                result[name] = f.read()
        return result

    def play(self):
        """Runs the playbook; returns its stats for localhost and the installer's JSON."""
        leftovers = set(glob.glob("/tmp/ansible*.ppd-medium"))
        played = run_playbook(self, ARGS.playbook, self.medium)
        self.assertEqual(set(glob.glob("/tmp/ansible*.ppd-medium")), leftovers,
                         "the copy of the medium is removed")
        return played

    def test_changed_then_unchanged_then_one_replaced(self):
        stats, report = self.play()
        self.assertEqual((stats["changed"], stats["failures"]), (1, 0), stats)
        self.assertEqual(sorted(report["added"]), sorted(self.files))
        self.assertEqual(self.installed(), self.files)

        stats, report = self.play()
        self.assertEqual((stats["changed"], stats["failures"]), (0, 0), stats)
        self.assertEqual(sorted(report["unchanged"]), sorted(self.files))

        self.files["Gamma.PPD"] = ppd("Gamma 4")
        self.write("Gamma.PPD", self.files["Gamma.PPD"])
        stats, report = self.play()
        self.assertEqual((stats["changed"], stats["failures"]), (1, 0), stats)
        self.assertEqual(report["replaced"], ["Gamma.PPD"])
        self.assertEqual(report["added"], [])
        self.assertEqual(self.installed(), self.files)

    def test_a_refused_ppd_fails_the_host_with_its_reason(self):
        self.write("page.ppd", HTML_PAGE)
        stats, report = self.play()
        self.assertEqual(stats["failures"], 1, stats)
        self.assertEqual([entry["name"] for entry in report["failed"]], ["page.ppd"])
        self.assertNotIn("page.ppd", self.installed())
        # The good ones went in all the same.
        self.assertEqual(sorted(report["added"]), sorted(self.files))


def main():
    global ARGS
    ARGS, rest, reason = arguments_and_namespace()
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    try:
        private_cups.mount("-t", "tmpfs", "-o", "mode=0755", "tmpfs", MODEL)
    except private_cups.CannotMount as error:
        print("skipped: %s" % error)
        return SKIPPED
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
