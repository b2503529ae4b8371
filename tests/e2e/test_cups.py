"""The product installs the bundled PPDs through its real window, and the real CUPS offers
them at once: `lpinfo -m` lists each by its file name and nickname, and `lpadmin -m` makes
a queue from one. The same for compressed copies installed by the command line.

Needs root, cupsd and a mount namespace: it re-runs itself in one, with a private cupsd
(private_cups.py), and skips with the reason where it cannot.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_cups  # noqa: E402
from harness import Installer, lay_out_program, log_of, wait_for  # noqa: E402

ARGS = None
DESKTOP = None
CUPS = None

ADDED = "These PPDs were added:"
NONE_ADDED = "No PPDs were added."
REPLACED = "These PPDs were replaced with versions from the CD:"
NONE_REPLACED = "No PPDs were replaced."
UNCHANGED = "These PPDs match the versions on the CD and were not changed:"
# Displays of our own; the first free one is used.
DISPLAYS = range(60, 70)


def keyword(path, name):
    """The value of a quoted main keyword of a PPD, such as *NickName."""
    with open(path, encoding="latin-1") as f:
        found = re.search(r'^\*%s:\s*"([^"]*)"' % re.escape(name), f.read(), re.MULTILINE)
    return found.group(1) if found else None


def machine_view(path):
    """The path as processes outside our namespace see it, when that can be read."""
    root = "/proc/%d/root" % os.getppid()
    return root + path if os.path.isdir(root + private_cups.MODEL_FOLDER) else None


class RealCupsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ppd-cups-")
        self.binary = lay_out_program(ARGS.binary, self.folder, plugins=True)
        self.ppds = os.path.join(self.folder, "PPDs")
        os.mkdir(self.ppds)
        self.samples = sorted(n for n in os.listdir(ARGS.samples)
                              if n.lower().endswith(".ppd"))
        self.assertTrue(self.samples, "no samples in " + ARGS.samples)
        for name in self.samples:
            # With their own times: cups-driverd knows a PPD again by its size and time in
            # whole seconds, so a copy made now could pass for one a moment ago.
            shutil.copy2(os.path.join(ARGS.samples, name), self.ppds)
            # As a medium carries them, whatever the checkout's umask.
            os.chmod(os.path.join(self.ppds, name), 0o644)
        self.installer = Installer(DESKTOP, self.binary, folder=self.folder)
        # One scheduler serves every case: each starts with no queue and no PPD.
        if CUPS.run("lpstat", "-p", "Q").returncode == 0:
            CUPS.run("lpadmin", "-x", "Q", check=True)
        for name in os.listdir(private_cups.MODEL_FOLDER):
            os.remove(os.path.join(private_cups.MODEL_FOLDER, name))

    def tearDown(self):
        self.installer.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def install_through_the_window(self):
        """Presses "Install PPDs" and returns the report's lines once the run has ended."""
        app = self.installer
        before = wait_for(lambda: "view the OSX PPD directory." in log_of(app) and log_of(app),
                          what="the introduction in the log")
        progress = app.find_accessible("progress bar")[0]
        app.click(app.find_accessible("push button", "Install PPDs")[0])

        # The bar goes only after the report's last line is in the log.
        def ended():
            tail = log_of(app)[len(before):]
            done = NONE_REPLACED in tail or REPLACED in tail
            return (done and not app.showing(progress)) and tail
        return wait_for(ended, timeout=60, what="the end of the run").rstrip("\n").split("\n")

    def offered(self, name):
        """What lpinfo -m gives as the make and model of NAME, or None."""
        found = [m for m in CUPS.models() if m.get("name") == name]
        self.assertLessEqual(len(found), 1, name)
        return found[0].get("make-and-model") if found else None

    def test_installed_samples_are_offered_by_cups_and_make_a_queue(self):
        model = private_cups.MODEL_FOLDER
        self.assertEqual(os.listdir(model), [], "the private model folder is not empty")
        outside_model = machine_view(model)
        outside_queue = machine_view("/etc/cups/ppd/Q.ppd")
        machine_before = (sorted(os.listdir(outside_model)), os.path.exists(outside_queue)) \
            if outside_model else None

        self.installer.start()
        report = self.install_through_the_window()
        self.assertEqual(report, [ADDED] + ["    " + n for n in self.samples] + [NONE_REPLACED])

        self.assertEqual(sorted(os.listdir(model)), self.samples)
        for name in self.samples:
            info = os.lstat(os.path.join(model, name))
            self.assertTrue(stat.S_ISREG(info.st_mode), name)
            # cups-driverd reads the model folder as lp.
            self.assertTrue(info.st_mode & stat.S_IROTH, "%s is not readable by lp: %o" %
                            (name, stat.S_IMODE(info.st_mode)))
            print("installed %r: uid %d gid %d mode %04o" % (
                name, info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), file=sys.stderr)

        listed = CUPS.run("lpinfo", "-m", check=True).stdout
        print("lpinfo -m lists, of ours:\n" + "".join(
            line + "\n" for line in listed.splitlines() if line.startswith(tuple(self.samples))),
            file=sys.stderr)
        models = CUPS.models()
        for name in self.samples:
            sample = os.path.join(self.ppds, name)
            nickname = keyword(sample, "NickName")
            maker = keyword(sample, "Manufacturer")
            self.assertTrue(nickname, name)
            found = [m for m in models if m.get("name") == name]
            self.assertEqual(len(found), 1, "lpinfo -m lists %r %d times:\n%s" %
                             (name, len(found), listed))
            # cups-driverd puts the maker in front of a nickname that does not start with it.
            self.assertIn(found[0].get("make-and-model"), (nickname, "%s %s" % (maker, nickname)),
                          name)
            self.assertIn("%s %s" % (name, found[0]["make-and-model"]), listed.splitlines())

        chosen = self.samples[0]
        made = CUPS.run("lpadmin", "-p", "Q", "-E", "-v", "ipp://localhost/ipp/print",
                        "-m", chosen, check=True)
        print("lpadmin -m %r: status %d %s" % (chosen, made.returncode, made.stderr.strip()),
              file=sys.stderr)
        state = CUPS.run("lpstat", "-p", "Q", "-v", "Q", check=True).stdout
        self.assertIn("printer Q is idle.", state)
        self.assertIn("enabled", state)
        self.assertIn("device for Q: ipp://localhost/ipp/print", state)
        # The queue's own copy, in the private configuration.
        queue_ppd = os.path.join(CUPS.config, "ppd", "Q.ppd")
        self.assertTrue(os.path.samefile(queue_ppd, "/etc/cups/ppd/Q.ppd"))
        self.assertEqual(keyword(queue_ppd, "NickName"),
                         keyword(os.path.join(self.ppds, chosen), "NickName"))

        # Nothing of it reached the machine's own CUPS.
        if outside_model:
            self.assertEqual((sorted(os.listdir(outside_model)), os.path.exists(outside_queue)),
                             machine_before)

    def test_a_replaced_ppd_is_offered_at_once_and_queues_keep_their_own_copy(self):
        chosen = self.samples[0]
        source = os.path.join(self.ppds, chosen)
        old_nickname = keyword(source, "NickName")
        self.installer.start()
        self.install_through_the_window()
        self.assertTrue(self.offered(chosen).endswith(old_nickname))
        CUPS.run("lpadmin", "-p", "Q", "-E", "-v", "ipp://localhost/ipp/print", "-m", chosen,
                 check=True)

        with open(source, encoding="latin-1") as f:
            text = f.read()
        new_nickname = old_nickname.replace("1.0", "2.0")
        self.assertNotEqual(new_nickname, old_nickname)
        with open(source, "w", encoding="latin-1") as f:
            f.write(text.replace('*NickName: "%s"' % old_nickname,
                                 '*NickName: "%s"' % new_nickname))
        report = self.install_through_the_window()
        self.assertEqual(report, [NONE_ADDED, REPLACED, "    " + chosen, UNCHANGED] +
                         ["    " + n for n in self.samples[1:]])

        # CUPS offers the new version at once, without a restart ...
        self.assertTrue(self.offered(chosen).endswith(new_nickname), self.offered(chosen))
        # ... but the queue made before keeps the copy it was made with,
        queue_ppd = os.path.join(CUPS.config, "ppd", "Q.ppd")
        self.assertEqual(keyword(queue_ppd, "NickName"), old_nickname)
        # until it is moved to the new version.
        CUPS.run("lpadmin", "-p", "Q", "-m", chosen, check=True)
        self.assertEqual(keyword(queue_ppd, "NickName"), new_nickname)

    def test_compressed_ppds_from_the_command_line_are_offered_by_cups(self):
        medium = os.path.join(self.folder, "cli")
        os.makedirs(os.path.join(medium, "PPDs"))
        cli = os.path.join(medium, "ppd-installer-cli")
        shutil.copy2(ARGS.cli, cli)
        shutil.copy2(os.path.join(os.path.dirname(ARGS.cli), "ppd-installer-checker"), medium)
        names = []
        for name in self.samples:
            with open(os.path.join(self.ppds, name), "rb") as f:
                content = f.read()
            names.append(name + ".gz")
            with open(os.path.join(medium, "PPDs", names[-1]), "wb") as f:
                f.write(gzip.compress(content))

        result = subprocess.run([cli, "--install", "--json"], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(json.loads(result.stdout)["added"]), sorted(names))

        for sample, name in zip(self.samples, names):
            nickname = keyword(os.path.join(self.ppds, sample), "NickName")
            self.assertTrue(self.offered(name), "lpinfo -m does not list %r" % name)
            self.assertTrue(self.offered(name).endswith(nickname), self.offered(name))
        CUPS.run("lpadmin", "-p", "Q", "-E", "-v", "ipp://localhost/ipp/print",
                 "-m", names[0], check=True)
        self.assertEqual(keyword(os.path.join(CUPS.config, "ppd", "Q.ppd"), "NickName"),
                         keyword(os.path.join(self.ppds, self.samples[0]), "NickName"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the product's ppd-installer")
    parser.add_argument("--samples", required=True, help="the bundled PPDs folder")
    parser.add_argument("--cli", required=True, help="the product's ppd-installer-cli")
    parser.add_argument("--helper")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()

    def use(cups, desktop):
        global CUPS, DESKTOP
        CUPS, DESKTOP = cups, desktop
    return private_cups.run_tests_with_display(DISPLAYS, [sys.argv[0]] + rest, use)


if __name__ == "__main__":
    sys.exit(main())
