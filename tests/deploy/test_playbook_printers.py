"""The playbook's ppd_update_printers against a private cupsd: with it, a queue on a replaced
PPD moves to the new version and the host is changed; without it (the default) the queue
keeps its copy.

Runs in a mount namespace of its own with the private cupsd of the e2e tests; skips with
the reason where that cannot be made.
"""

import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
import private_cups  # noqa: E402
from test_playbook import (arguments_and_namespace, lay_out_medium,  # noqa: E402
                           run_playbook)

ARGS = None
CUPS = None
SKIPPED = 77
LASER = "Example Laser 2100.ppd"


class PlaybookPrintersTest(unittest.TestCase):
    def setUp(self):
        self.medium = lay_out_medium(ARGS)
        shutil.copytree(ARGS.samples, os.path.join(self.medium, "PPDs"))

    def tearDown(self):
        shutil.rmtree(self.medium, ignore_errors=True)

    def set_version(self, version):
        path = os.path.join(self.medium, "PPDs", LASER)
        with open(path, encoding="latin-1") as f:
            text = f.read()
        for earlier in ("1.0", "2.0", "3.0"):
            text = text.replace('"Example Laser 2100, %s"' % earlier,
                                '"Example Laser 2100, %s"' % version)
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)

    def queue_copy(self):
        with open(os.path.join(CUPS.config, "ppd", "Office.ppd"), "rb") as f:
            return f.read()

    def play(self, *extra):
        return run_playbook(self, ARGS.playbook, self.medium, *extra, env=CUPS.env)

    def test_a_moved_queue_changes_the_host_and_the_default_moves_none(self):
        stats, report = self.play("-e", "ppd_update_printers=true")
        self.assertEqual((stats["changed"], stats["failures"], report["printers"]), (1, 0, []))
        CUPS.run("lpadmin", "-p", "Office", "-E", "-v", "ipp://localhost/ipp/print", "-m", LASER,
                 check=True)

        self.set_version("2.0")
        stats, report = self.play("-e", "ppd_update_printers=true")
        self.assertEqual((stats["changed"], stats["failures"]), (1, 0), stats)
        self.assertEqual(report["printers"], [{"name": "Office", "driver": "Example Laser 2100, 2.0",
                                               "result": "updated"}])
        self.assertIn(b'*NickName: "Example Laser 2100, 2.0"', self.queue_copy())

        stats, report = self.play("-e", "ppd_update_printers=true")
        self.assertEqual((stats["changed"], report["printers"]), (0, []))

        before = self.queue_copy()
        self.set_version("3.0")
        stats, report = self.play()
        self.assertEqual((stats["changed"], report["replaced"], "printers" in report),
                         (1, [LASER], False))
        self.assertEqual(self.queue_copy(), before)


def main():
    global ARGS, CUPS
    ARGS, rest, reason = arguments_and_namespace("--samples")
    if reason:
        print("skipped: " + reason)
        return SKIPPED
    try:
        CUPS = private_cups.PrivateCups()
        CUPS.__enter__()
    except private_cups.CannotMount as error:
        print("skipped: %s" % error)
        return SKIPPED
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    finally:
        CUPS.__exit__(None, None, None)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
