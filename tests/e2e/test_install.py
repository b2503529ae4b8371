"""Installing PPDs through the real window: the report, the fatal messages, failing copies,
odd names, a second press during a run, and what the log shows of it all."""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ppd  # noqa: E402
from harness import (FakeFileManager, Installer, dismiss_message_box,  # noqa: E402
                     log_of, run_tests, wait_for, wait_for_log)

ARGS = None
DESKTOP = None

ADDED = "These PPDs were added:"
REPLACED = "These PPDs were replaced with versions from the CD:"
UNCHANGED = "These PPDs match the versions on the CD and were not changed:"
FAILED = "These PPDs could not be installed:"
NONE_ADDED = "No PPDs were added."
NONE_REPLACED = "No PPDs were replaced."


def intro(names):
    return (["This program will copy these PPD files into the OSX PPD directory:"] +
            ["    " + n for n in names] +
            ["", "If any of these PPDs exist already and differ from the versions on the CD, "
                 "they will be replaced with the CD versions.",
             "", 'Press "Install PPDs" to perform the installation.',
             'Press "Show in Finder" to view the OSX PPD directory.', ""])


def installs(test):
    """For a test that copies: as a normal user that goes through pkexec, which nobody can
    answer here."""
    def run(self):
        if os.geteuid() != 0:
            self.skipTest("installing asks for rights through pkexec, which nobody can answer "
                          "here: run as root to install")
        return test(self)
    run.__name__ = test.__name__
    run.__doc__ = test.__doc__
    return run


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.installer = Installer(DESKTOP, ARGS.binary, ARGS.helper)
        self.mounts = []

    def tearDown(self):
        for mount in reversed(self.mounts):
            subprocess.run(["umount", "-l", mount], check=False)
        self.installer.stop()

    def content(self, name, folder):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    def press_install(self):
        app = self.installer
        app.click(app.find_accessible("push button", "Install PPDs")[0])

    def report_after(self, before):
        """Waits for the next report and returns its lines."""
        def finished():
            text = log_of(self.installer)
            if len(text) <= len(before):
                return None
            tail = text[len(before):]
            return tail if (NONE_REPLACED in tail or REPLACED in tail) else None
        wait_for(finished, timeout=60, what="the report")
        # The run hides its progress bar once the whole report is in the log.
        progress = self.installer.find_accessible("progress bar")[0]
        wait_for(lambda: not self.installer.showing(progress), timeout=60,
                 what="the end of the run")
        return log_of(self.installer)[len(before):].rstrip("\n").split("\n")

    def wait_for_progress(self, app, progress, done):
        """Until the run has done some files, or is over already."""
        wait_for(lambda: (app.showing(progress) and progress.queryValue().currentValue >= done)
                 or NONE_REPLACED in log_of(app) or REPLACED in log_of(app),
                 timeout=30, what="some progress")

    def long_run(self, content, during, long_enough):
        """Starts runs over more and more new PPDs, doing during(app, progress, count) while
        each is under way, until long_enough(app, before, count) says that what it did
        landed before the run ended; a faster machine or program needs more files. Returns
        the count that was enough and the log before that run."""
        count = 500
        while True:
            self.installer.stop()
            self.installer = app = Installer(DESKTOP, ARGS.binary, ARGS.helper)
            for i in range(count):
                app.add_ppd("printer %05d.ppd" % i, content)
            app.start()
            before = wait_for_log(app, 'view the OSX PPD directory.', timeout=60)
            progress = app.find_accessible("progress bar")[0]
            self.assertFalse(app.showing(progress))
            self.press_install()
            during(app, progress, count)
            if long_enough(app, before, count):
                return count, before
            self.assertLess(count, 64000, "no run was long enough")
            count *= 4

    @installs
    def test_first_run_second_run_and_the_copied_log(self):
        names = ["A Printer.ppd", "b.PPD", "-dash 'q' \"dq\".ppd", "caf\u00e9 colon:name.ppd"]
        for name in names:
            self.installer.add_ppd(name)
        app = self.installer.start()
        expected_intro = intro(sorted(names, key=lambda n: n.encode()))
        wait_for_log(app, 'view the OSX PPD directory.')
        before = log_of(app)
        self.assertEqual(before.split("\n"), expected_intro + [""])

        self.press_install()
        first = self.report_after(before)
        ordered = sorted(names, key=lambda n: n.encode())
        self.assertEqual(first, [ADDED] + ["    " + n for n in ordered] + [NONE_REPLACED])
        for name in names:
            self.assertEqual(self.content(name, app.system), self.content(name, app.ppds), name)
        if ARGS.screenshots:
            app.screenshot(os.path.join(ARGS.screenshots, "after-first-run.png"))

        before = log_of(app)
        app.key("Return")
        second = self.report_after(before)
        self.assertEqual(second, [NONE_ADDED, NONE_REPLACED, UNCHANGED] +
                         ["    " + n for n in ordered])

        copied = app.log_text().rstrip("\n").split("\n")
        self.assertEqual(copied[:len(expected_intro) - 1], expected_intro[:-1])
        self.assertEqual(copied[-len(second):], second)

    @installs
    def test_new_changed_and_identical(self):
        app = self.installer
        app.add_ppd("new.ppd")
        app.add_ppd("changed.ppd", ppd("Changed"))
        app.add_ppd("case.ppd", ppd("Case"))
        app.add_ppd("same.ppd")
        app.add_ppd("changed.ppd", ppd("Older"), app.system)
        app.add_ppd("case.ppd", ppd("CASE"), app.system)
        app.add_ppd("same.ppd", None, app.system)
        app.start()
        before = wait_for_log(app, 'view the OSX PPD directory.')
        self.press_install()
        self.assertEqual(self.report_after(before),
                         [ADDED, "    new.ppd", REPLACED, "    case.ppd", "    changed.ppd",
                          UNCHANGED, "    same.ppd"])
        for name in ("new.ppd", "changed.ppd", "case.ppd", "same.ppd"):
            self.assertEqual(self.content(name, app.system), self.content(name, app.ppds))

    def test_fatal_messages(self):
        app = self.installer
        # No PPD files: the box at opening, and the third message at install.
        app.add_ppd("readme.txt")
        app.start()
        self.assertEqual(dismiss_message_box(app), [
            "Fatal installer error: the input PPDs folder contained no PPD files. "
            "No PPDs were installed."])
        self.press_install()
        self.assertEqual(dismiss_message_box(app), [
            "Fatal installer error: the input PPDs folder contained no PPD files. "
            "No PPDs were installed."])
        # No system folder.
        os.rename(os.path.join(app.volume, "usr"), os.path.join(app.volume, "Gone"))
        self.press_install()
        self.assertEqual(dismiss_message_box(app), [
            "Fatal installer error: the OS X PPDs folder was not found. "
            "No PPDs were installed."])
        # Both folders missing: only the input folder is named.
        os.rename(app.ppds, app.ppds + ".gone")
        self.press_install()
        self.assertEqual(dismiss_message_box(app), [
            "Fatal installer error: the input PPDs folder not found. No PPDs were installed."])
        self.assertEqual(log_of(app), "")

    @installs
    def test_failing_copies_are_reported_as_such(self):
        app = self.installer
        app.add_ppd("fits.ppd")
        app.add_ppd("too big.ppd", ppd("Too big", extra=b"*% padding\n" * 40000))
        app.add_ppd("folder.ppd")
        tiny = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", app.system],
                              capture_output=True)
        if tiny.returncode != 0:
            self.skipTest("cannot mount a small file system here: %s" % tiny.stderr)
        self.mounts.append(app.system)
        os.makedirs(os.path.join(app.system, "folder.ppd"))
        app.start()
        before = wait_for_log(app, 'view the OSX PPD directory.')
        self.press_install()
        # A folder in the file's place gives a message that it cannot be read.
        texts = dismiss_message_box(app)
        self.assertTrue(texts[0].startswith("Unable to open "), texts)
        report = self.report_after(before)
        # Each failure gets its line with its reason, after the copy tool's own complaint,
        # then the report.
        self.assertEqual(report[0],
                         "folder.ppd was not installed: a folder or a link is in its place")
        self.assertIn("No space left on device", report[1])
        self.assertTrue(report[2].startswith("too big.ppd was not installed: "), report)
        self.assertIn("No space left on device", report[2])
        self.assertEqual(report[3:], [ADDED, "    fits.ppd", NONE_REPLACED,
                                      FAILED, "    folder.ppd", "    too big.ppd"])
        self.assertTrue(os.path.isdir(os.path.join(app.system, "folder.ppd")))
        self.assertEqual(os.listdir(os.path.join(app.system, "folder.ppd")), [])

    @installs
    def test_progress_shows_during_a_long_run_and_a_second_press_starts_nothing(self):
        def second_press(app, progress, count):
            self.wait_for_progress(app, progress, 10)
            if app.showing(progress):
                self.assertEqual(progress.queryValue().maximumValue, count)
            self.press_install()
            app.key("Return")
            if ARGS.screenshots:
                app.screenshot(os.path.join(ARGS.screenshots, "during-run.png"))

        def one_run(app, before, count):
            # Presses that came after the end of the run start another one, whose report
            # finds every file unchanged; then the run was too short for this test.
            return NONE_ADDED not in self.report_after(before)

        count, before = self.long_run(ppd("Printer", extra=b"*% x\n" * 2000),
                                      second_press, one_run)
        app = self.installer
        report = self.report_after(before)
        self.assertEqual(report, [ADDED] + ["    printer %05d.ppd" % i for i in range(count)] +
                         [NONE_REPLACED])
        self.assertEqual(len(os.listdir(app.system)), count)

    def test_show_in_finder_asks_the_file_manager_for_the_system_folder(self):
        app = self.installer
        app.add_ppd("a.ppd")
        with FakeFileManager() as manager:
            app.start()
            wait_for_log(app, 'view the OSX PPD directory.')
            app.click(app.find_accessible("push button", "Show in Finder")[0])
            wait_for(lambda: manager.shown, what="the file manager to be asked")
            self.assertEqual(manager.shown, ["file://" + urllib.parse.quote(app.system)])
            self.assertEqual(app.message_box_texts(), [])


    def test_show_in_finder_says_when_nothing_can_show_the_folder(self):
        # No xdg-open on the program's PATH: the desktop's default handler fails too.
        no_tools = tempfile.mkdtemp(prefix="ppd-no-tools-")
        self.addCleanup(os.rmdir, no_tools)
        cases = (("no file manager on the bus", None),
                 ("the file manager answers with an error", FakeFileManager(fails=True)))
        for case, manager in cases:
            with self.subTest(case), manager or contextlib.nullcontext():
                app = Installer(DESKTOP, ARGS.binary, ARGS.helper)
                try:
                    app.add_ppd("a.ppd")
                    os.makedirs(app.system, exist_ok=True)
                    app.start(env={"PATH": no_tools})
                    wait_for_log(app, 'view the OSX PPD directory.')
                    app.click(app.find_accessible("push button", "Show in Finder")[0])
                    self.assertEqual(dismiss_message_box(app),
                                     ["No file manager could show the folder " + app.system])
                    if manager:
                        self.assertEqual(manager.shown,
                                         ["file://" + urllib.parse.quote(app.system)])
                    app.key("ctrl+q")
                    self.assertEqual(app.wait_exit(), 0)
                finally:
                    app.stop()

    def test_show_in_finder_opens_the_folder_in_thunar(self):
        if not shutil.which("thunar"):
            self.skipTest("no Thunar here (Debian's thunar)")
        thunar = subprocess.Popen(["thunar", "--daemon"], env=DESKTOP.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def quit_thunar():
            subprocess.run(["thunar", "--quit"], env=DESKTOP.env, capture_output=True,
                           timeout=30)
            thunar.wait(15)
        self.addCleanup(quit_thunar)
        app = self.installer
        app.add_ppd("a.ppd")
        app.start()
        wait_for_log(app, 'view the OSX PPD directory.')

        DESKTOP.wait_for_bus_name("org.freedesktop.FileManager1")
        app.click(app.find_accessible("push button", "Show in Finder")[0])
        # Thunar names its window after the folder it shows.
        windows = wait_for(lambda: DESKTOP.xdotool(
            "search", "--onlyvisible", "--pid", str(thunar.pid), "--name", "^model",
            check=False).split(), what="Thunar to show the folder")
        if ARGS.screenshots:
            DESKTOP.xdotool("windowraise", windows[0])
            subprocess.run(["import", "-window", "root",
                            os.path.join(ARGS.screenshots, "thunar-shows-the-folder.png")],
                           env=DESKTOP.env, check=True, timeout=30)
        self.assertEqual(app.message_box_texts(), [])

    @installs
    def test_quitting_during_a_run_ends_after_the_copy_in_hand(self):
        content = ppd("Printer", extra=b"*% x\n" * 2000)

        def quit_during(app, progress, count):
            self.wait_for_progress(app, progress, 5)
            app.key("ctrl+q")
            self.assertEqual(app.wait_exit(), 0)

        def cut_short(app, before, count):
            return len(os.listdir(app.system)) < count

        self.long_run(content, quit_during, cut_short)
        app = self.installer
        for name in os.listdir(app.system):
            self.assertEqual(self.content(name, app.system), content, name)


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
