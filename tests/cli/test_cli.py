"""The command-line installer as a table: for each fixture of real PPDs, what --check and
--install --json print and the exit status they end with, and what lands in the system PPD
folder. Also: the text log, usage errors, and that no Qt GUI library is linked.

Runs the sandbox build, which installs below the folder "volume" beside it. Copying as
root happens in the program itself; as another user it would need polkit, so the test
skips unless it runs as root.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ppd_fixtures import HTML_PAGE, bomb, cut_before_page_sizes, gz, ppd  # noqa: E402

ARGS = None
SKIPPED = 77  # CTest's SKIP_RETURN_CODE

NOT_FOUND = ("Fatal installer error: the input PPDs folder not found. "
             "No PPDs were installed.")
EMPTY = ("Fatal installer error: the input PPDs folder contained no PPD files. "
         "No PPDs were installed.")

# Each row: the PPDs folder, what is installed before, then per mode the exit status and
# the lists of the JSON (failed as {name: a piece of its reason}).
ALPHA, BETA = ppd("Alpha 100"), ppd("Beta 200")
ROWS = [
    ("all new",
     {"alpha.ppd": ALPHA, "beta.ppd.gz": gz(BETA)}, {},
     2, 0, {"added": ["alpha.ppd", "beta.ppd.gz"]}),
    ("all identical, a .ppd.gz compressed on another day included",
     {"alpha.ppd": ALPHA, "beta.ppd.gz": gz(BETA, mtime=1)},
     {"alpha.ppd": ALPHA, "beta.ppd.gz": gz(BETA, mtime=2)},
     0, 0, {"unchanged": ["alpha.ppd", "beta.ppd.gz"]}),
    ("one changed",
     {"alpha.ppd": ALPHA, "beta.ppd": BETA},
     {"alpha.ppd": ALPHA, "beta.ppd": ppd("Beta 100")},
     2, 0, {"replaced": ["beta.ppd"], "unchanged": ["alpha.ppd"]}),
    ("a renamed HTML page",
     {"alpha.ppd": ALPHA, "page.ppd": HTML_PAGE}, {},
     1, 1, {"added": ["alpha.ppd"], "failed": {"page.ppd": "on line 1"}}),
    ("a PPD cut before its page sizes",
     {"cut.ppd": cut_before_page_sizes("Cut 1")}, {},
     1, 1, {"failed": {"cut.ppd": "PageSize"}}),
    ("one bomb",
     {"alpha.ppd": ALPHA, "bomb.ppd.gz": bomb()}, {},
     1, 1, {"added": ["alpha.ppd"], "failed": {"bomb.ppd.gz": "64 MiB"}}),
    ("not gzip at all",
     {"broken.ppd.gz": ALPHA}, {},
     1, 1, {"failed": {"broken.ppd.gz": "gzip"}}),
    ("a plain .ppd that holds gzip",
     {"hidden.ppd": gz(ALPHA)}, {},
     1, 1, {"failed": {"hidden.ppd": "compressed"}}),
    ("a .ppd.gz beside an installed .ppd of the same name",
     {"alpha.ppd.gz": gz(ALPHA)}, {"alpha.ppd": ALPHA},
     2, 0, {"added": ["alpha.ppd.gz"]}),
]


class Medium:
    """A folder laid out as the medium, with the volume the sandbox installs into."""

    def __init__(self, ppds, installed):
        self.folder = tempfile.mkdtemp(prefix="ppd-cli-")
        os.chmod(self.folder, 0o755)
        self.binary = os.path.join(self.folder, "ppd-installer-cli")
        shutil.copy2(ARGS.binary, self.binary)
        # The PPD checker the program starts, from beside the build's program.
        shutil.copy2(os.path.join(os.path.dirname(ARGS.binary), "ppd-installer-checker"),
                     self.folder)
        self.ppds = os.path.join(self.folder, "PPDs")
        self.system = os.path.join(self.folder, "volume/usr/share/cups/model")
        os.makedirs(self.system)
        if ppds is not None:
            os.mkdir(self.ppds)
            self.write(self.ppds, ppds)
        self.write(self.system, installed)

    @staticmethod
    def write(folder, files):
        for name, content in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)

    def installed(self):
        result = {}
        for name in sorted(os.listdir(self.system)):
            with open(os.path.join(self.system, name), "rb") as f:
                result[name] = f.read()
        return result

    def run(self, *args):
        return subprocess.run([self.binary, *args], capture_output=True, timeout=120,
                              env=dict(os.environ, QT_QPA_PLATFORM="", DISPLAY="",
                                       WAYLAND_DISPLAY="", DBUS_SESSION_BUS_ADDRESS=""))

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class CommandLineTest(unittest.TestCase):
    def medium(self, ppds, installed=None):
        medium = Medium(ppds, installed or {})
        self.addCleanup(medium.remove)
        return medium

    def json_of(self, result):
        self.assertEqual(result.stdout.count(b"\n"), 1, result.stdout)
        return json.loads(result.stdout)

    def check_lists(self, report, want):
        for key in ("added", "replaced", "unchanged"):
            self.assertEqual(report[key], want.get(key, []), key)
        failed = {entry["name"]: entry["reason"] for entry in report["failed"]}
        self.assertEqual(sorted(failed), sorted(want.get("failed", {})))
        for name, piece in want.get("failed", {}).items():
            self.assertIn(piece, failed[name])

    def test_table(self):
        for name, ppds, installed, check_status, install_status, want in ROWS:
            with self.subTest(name):
                medium = self.medium(ppds, installed)
                before = medium.installed()

                started = time.monotonic()
                result = medium.run("--check", "--json")
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual(result.returncode, check_status, result.stderr)
                report = self.json_of(result)
                self.assertEqual(report["folder"], medium.system)
                self.check_lists(report, want)
                self.assertEqual(medium.installed(), before, "--check changed nothing")

                result = medium.run("--install", "--json")
                self.assertEqual(result.returncode, install_status, result.stderr)
                self.check_lists(self.json_of(result), want)
                after = medium.installed()
                for copied in want.get("added", []) + want.get("replaced", []):
                    self.assertEqual(after[copied], ppds[copied], "byte for byte")
                for refused in want.get("failed", {}):
                    self.assertNotIn(refused, after)

                # A second run finds nothing more to do but what still fails.
                again = medium.run("--check", "--json")
                self.assertEqual(again.returncode, 1 if want.get("failed") else 0)
                report = self.json_of(again)
                self.assertEqual(report["added"] + report["replaced"], [])

    def test_runs_that_cannot_start(self):
        for name, ppds, message in [("no source folder", None, NOT_FOUND),
                                    ("an empty source folder", {"notes.txt": b"x"}, EMPTY)]:
            for mode in ("--check", "--install"):
                with self.subTest(name, mode=mode):
                    result = self.medium(ppds).run(mode, "--json")
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr.decode(), message + "\n")
                    report = self.json_of(result)
                    self.assertEqual(report["error"], message)
                    self.assertEqual(report["added"] + report["failed"], [])

    def test_no_system_ppd_folder(self):
        medium = self.medium({"alpha.ppd": ALPHA})
        shutil.rmtree(os.path.join(medium.folder, "volume"))
        result = medium.run("--install")
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"the OS X PPDs folder was not found", result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_usage_errors(self):
        medium = self.medium({"alpha.ppd": ALPHA})
        for args in (["--frobnicate"], [], ["--json"], ["--check", "--install"],
                     ["--check", "extra"]):
            with self.subTest(args=args):
                result = medium.run(*args)
                self.assertEqual(result.returncode, 64)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(b"ppd-installer-cli: "))
        self.assertEqual(medium.installed(), {})
        for args in (["--help"], ["--version"]):
            with self.subTest(args=args):
                result = medium.run(*args)
                self.assertEqual(result.returncode, 0)
                self.assertIn(b"ppd-installer-cli", result.stdout)

    def test_text_log_is_the_window_report_one_line_each(self):
        medium = self.medium({"alpha.ppd": ALPHA, "beta.ppd": BETA, "page.ppd": HTML_PAGE},
                             {"beta.ppd": BETA})
        result = medium.run("--install")
        self.assertEqual(result.returncode, 1)
        self.assertNotIn(b"\r", result.stdout)
        lines = result.stdout.decode().splitlines()
        self.assertTrue(lines[0].startswith("page.ppd was not installed: "), lines)
        self.assertEqual(lines[1:], [
            "These PPDs were added:", "    alpha.ppd",
            "No PPDs were replaced.",
            "These PPDs match the versions on the CD and were not changed:", "    beta.ppd",
            "These PPDs could not be installed:", "    page.ppd"])

    def test_a_check_says_a_refused_ppd_would_not_be_installed(self):
        medium = self.medium({"alpha.ppd": ALPHA, "page.ppd": HTML_PAGE})
        result = medium.run("--check")
        self.assertEqual(result.returncode, 1)
        lines = result.stdout.decode().splitlines()
        self.assertTrue(lines[1].startswith("page.ppd would not be installed: "), lines)
        self.assertNotIn("was not installed", result.stdout.decode())
        self.assertEqual(medium.installed(), {})

    def test_a_text_check_says_that_it_changed_nothing(self):
        medium = self.medium({"alpha.ppd": ALPHA})
        result = medium.run("--check")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout.decode().splitlines(), [
            "Checking only: nothing is changed. What the report calls added or replaced is "
            "what --install would add or replace.",
            "These PPDs were added:", "    alpha.ppd", "No PPDs were replaced."])
        self.assertEqual(medium.installed(), {})

    def test_both_forms_of_one_driver_are_noted(self):
        medium = self.medium({"alpha.ppd.gz": gz(ALPHA)}, {"alpha.ppd": ALPHA})
        result = medium.run("--install")
        self.assertEqual(result.returncode, 0)
        self.assertIn("CUPS will now list both alpha.ppd.gz and alpha.ppd.",
                      result.stdout.decode().splitlines())

    def test_bomb_is_refused_quickly(self):
        medium = self.medium({"bomb.ppd.gz": bomb(1 << 30)})
        started = time.monotonic()
        result = medium.run("--check", "--json")
        elapsed = time.monotonic() - started
        self.assertEqual(result.returncode, 1)
        self.assertIn("64 MiB", self.json_of(result)["failed"][0]["reason"])
        # The decompression stops at the budget instead of inflating the whole gigabyte.
        self.assertLess(elapsed, 5, "seconds")

    def test_links_no_qt_gui_library(self):
        for binary in (ARGS.binary, ARGS.product):
            with self.subTest(binary=os.path.basename(binary)):
                libraries = subprocess.run(["ldd", binary], capture_output=True,
                                           text=True, check=True).stdout
                self.assertIn("libQt6Core", libraries)
                self.assertIn("libcups", libraries)
                for gui in ("libQt6Gui", "libQt6Widgets", "libQt6DBus", "libX11", "libGL"):
                    self.assertNotIn(gui, libraries)

    def test_build_tree_programs_search_no_empty_library_path(self):
        # An empty entry in an RPATH or RUNPATH is the current folder, which a program run
        # as root must never search for libraries. The window's programs lie beside these.
        folder = os.path.dirname(ARGS.product)
        names = ["ppd-installer", "ppd-installer-sandbox", "ppd-installer-cli"]
        programs = [os.path.join(folder, name) for name in names] + [ARGS.binary]
        for program in programs:
            if not os.path.exists(program):
                continue
            with self.subTest(program=os.path.basename(program)):
                dynamic = subprocess.run(["readelf", "-d", program], capture_output=True,
                                         text=True, check=True).stdout
                for line in dynamic.splitlines():
                    if "(RPATH)" in line or "(RUNPATH)" in line:
                        entries = line.split("[", 1)[1].rstrip("]").split(":")
                        self.assertNotIn("", entries, line)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the sandbox build of the CLI")
    parser.add_argument("--product", required=True, help="the product build of the CLI")
    ARGS, rest = parser.parse_known_args()
    if os.geteuid() != 0:
        print("skipped: copies need root here (as another user they go through polkit)")
        return SKIPPED
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
