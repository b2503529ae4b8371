"""The medium a vendor ships, as a user gets it: CPack's tarball unpacked into a scratch
folder and the folder `cmake --install` lays out, their layout, the program started from it
the ways a desktop starts it, and installations run from a copy of it that cannot be
written, by permissions or by a read-only mount."""

import ctypes
import errno
import glob
import hashlib
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import ppd  # noqa: E402
from harness import (SYSTEM_FOLDER, Installer, log_of, run_tests,  # noqa: E402
                     wait_for, wait_for_log)
from test_install import ADDED, NONE_ADDED, NONE_REPLACED, REPLACED, UNCHANGED, intro  # noqa: E402

ARGS = None
DESKTOP = None
SCRATCH = None
UNPACKED = None
MEDIUM = None
INSTALLED = None
TARBALL = None

PROGRAM = "ppd-installer"
HELPER = "ppd-installer-helper"
CHECKER = "ppd-installer-checker"
CLI = "ppd-installer-cli"
LAUNCHER = "ppd-installer.desktop"
AUTORUN = "autorun.sh"
ICON = "ppd-installer.svg"
SANDBOX = "ppd-installer-sandbox"
INTRO_END = 'view the OSX PPD directory.'


def add_arguments(parser):
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--cpack-config", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--samples", required=True)


def lay_out(cmake, build_dir, folder):
    """The medium as `cmake --install` lays it out from build_dir into folder."""
    laid_out = subprocess.run([cmake, "--install", build_dir, "--prefix", folder],
                              capture_output=True, text=True)
    if laid_out.returncode != 0:
        raise RuntimeError("cmake --install failed:\n" + laid_out.stdout + laid_out.stderr)
    return folder


def setUpModule():
    global SCRATCH, UNPACKED, MEDIUM, INSTALLED, TARBALL
    # Programs that a launcher started and then left (gio launch ends at once) come back to
    # this process, so that their exit status can be read.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    SCRATCH = tempfile.mkdtemp(prefix="ppd-medium-")
    package = os.path.join(SCRATCH, "package")
    made = subprocess.run([ARGS.cpack, "--config", ARGS.cpack_config, "-B", package],
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("cpack failed:\n" + made.stdout + made.stderr)
    tarballs = glob.glob(os.path.join(package, "*.tar.gz"))
    if len(tarballs) != 1:
        raise RuntimeError("cpack made %r, not one tarball" % tarballs)
    TARBALL = tarballs[0]
    UNPACKED = os.path.join(SCRATCH, "unpacked")
    os.makedirs(UNPACKED)
    subprocess.run(["tar", "-xzf", tarballs[0], "-C", UNPACKED], check=True)
    tops = os.listdir(UNPACKED)
    MEDIUM = os.path.join(UNPACKED, tops[0]) if len(tops) == 1 else None
    INSTALLED = lay_out(ARGS.cmake, ARGS.build_dir, os.path.join(SCRATCH, "installed"))


def tearDownModule():
    subprocess.run(["chmod", "-R", "u+w", SCRATCH], check=False)
    shutil.rmtree(SCRATCH, ignore_errors=True)


def samples():
    return sorted(os.listdir(ARGS.samples), key=os.fsencode)


def content(path):
    with open(path, "rb") as f:
        return f.read()


def snapshot(root):
    """Every entry under root with what a write of any kind would change."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for path in [folder] + [os.path.join(folder, n) for n in folders + files]:
            st = os.lstat(path)
            entry = (st.st_mode, st.st_uid, st.st_gid, st.st_size, st.st_mtime_ns,
                     st.st_ctime_ns)
            if stat.S_ISREG(st.st_mode):
                entry += (hashlib.sha256(content(path)).hexdigest(),)
            elif stat.S_ISLNK(st.st_mode):
                entry += (os.readlink(path),)
            entries[os.path.relpath(path, root)] = entry
    return entries


def changes(before, after):
    """The entries that came, went or changed between two snapshots."""
    return sorted(path for path in before.keys() | after.keys()
                  if before.get(path) != after.get(path))


def elf_files(root):
    """The regular files under root that are programs or libraries."""
    found = []
    for folder, _folders, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.islink(path) and content(path)[:4] == b"\x7fELF":
                found.append(path)
    return sorted(found)


def report_after(app, before, expected, may_follow=None):
    """The log's lines after before, once they are the expected report or time is up. A
    last line that starts with may_follow, when given, is left off."""
    def lines():
        found = log_of(app)[len(before):].rstrip("\n").split("\n")
        if may_follow and len(found) == len(expected) + 1 and found[-1].startswith(may_follow):
            found.pop()
        return found
    try:
        wait_for(lambda: lines() == expected, timeout=60, what="the report")
    except AssertionError:
        pass
    return lines()


def copy_of_medium(name):
    """A copy of the unpacked medium, as it sits on a disc mounted under that name."""
    disc = os.path.join(tempfile.mkdtemp(dir=SCRATCH), name)
    shutil.copytree(MEDIUM, disc, symlinks=True)
    return disc


class Launched:
    """A run that a desktop started: as much of Popen as the harness uses. A run whose
    parent stays alive (a file manager) is not this process's child: it is followed
    through /proc, and its exit status stays unknown (None)."""

    stdout = None

    def __init__(self, pid):
        self.pid = pid
        self.returncode = None
        self.ended = False

    def poll(self):
        if not self.ended:
            try:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.returncode = os.waitstatus_to_exitcode(status)
                    self.ended = True
            except ChildProcessError:
                self.ended = not os.path.exists("/proc/%d" % self.pid)
        return self.returncode if self.ended else None

    def wait(self, timeout=None):
        try:
            wait_for(lambda: self.poll() is not None or self.ended, timeout=timeout or 15,
                     what="the program to end")
        except AssertionError:
            raise subprocess.TimeoutExpired(PROGRAM, timeout)
        return self.returncode

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)


def started_from(disc):
    """The run of the medium's program that a launcher started, once it is there."""
    program = os.path.realpath(os.path.join(disc, PROGRAM))

    def find():
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink("/proc/%s/exe" % entry) == program:
                        return int(entry)
                except OSError:
                    pass
        return None
    return Launched(wait_for(find, what="the program to start from the medium"))


class LayoutTest(unittest.TestCase):
    def test_the_tarball_holds_one_folder_with_the_medium(self):
        self.assertEqual(len(os.listdir(UNPACKED)), 1, os.listdir(UNPACKED))
        self.assertEqual(sorted(os.listdir(MEDIUM)),
                         sorted([PROGRAM, HELPER, CHECKER, CLI, "PPDs", LAUNCHER, AUTORUN,
                                 ICON, "README.txt", "lib", "plugins"]))
        for name in (PROGRAM, HELPER, CHECKER, CLI, LAUNCHER, AUTORUN):
            mode = os.stat(os.path.join(MEDIUM, name)).st_mode
            self.assertEqual(mode & 0o111, 0o111, "%s is not executable for all" % name)
        ppds = os.path.join(MEDIUM, "PPDs")
        self.assertEqual(sorted(os.listdir(ppds), key=os.fsencode), samples())
        for name in samples():
            self.assertEqual(content(os.path.join(ppds, name)),
                             content(os.path.join(ARGS.samples, name)), name)

    def test_the_program_takes_its_qt_from_the_medium_and_the_helper_nothing(self):
        def dynamic(name):
            return subprocess.run(["readelf", "-d", os.path.join(MEDIUM, name)],
                                  capture_output=True, text=True, check=True).stdout

        def search_paths(name):
            return [line.split()[1] + " " + line.split()[-1]
                    for line in dynamic(name).splitlines() if "PATH)" in line]

        # An RPATH, unlike a RUNPATH, serves the libraries and plugins the program loads too.
        for name in (PROGRAM, CLI):
            self.assertEqual(search_paths(name), ["(RPATH) [$ORIGIN/lib]"], name)
        # The helper runs as root: a search path would let it load libraries from the disc,
        # from the folder above it or, for an empty entry, from the working folder. It needs
        # nothing but the C and C++ runtime, which every system has.
        self.assertEqual(search_paths(HELPER), [])
        needed = set(re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic(HELPER)))
        self.assertIn("libc.so.6", needed)
        self.assertLessEqual(needed, {"libc.so.6", "libm.so.6", "libstdc++.so.6",
                                      "libgcc_s.so.1"})

    def test_the_tarball_fits_in_30_mib(self):
        # The medium carries its own Qt; a vendor's disc or download must stay small.
        self.assertLessEqual(os.path.getsize(TARBALL), 30 * 1024 * 1024)

    def test_both_layouts_hold_the_same_stripped_binaries(self):
        # Debug information triples a medium that must fit on a disc.
        binaries = [os.path.relpath(path, MEDIUM) for path in elf_files(MEDIUM)]
        for name in (PROGRAM, HELPER, CLI):
            self.assertIn(name, binaries)
        self.assertEqual([os.path.relpath(path, INSTALLED) for path in elf_files(INSTALLED)],
                         binaries)
        for medium in (MEDIUM, INSTALLED):
            for name in binaries:
                sections = subprocess.run(["readelf", "-S", "-W", os.path.join(medium, name)],
                                          capture_output=True, text=True, check=True).stdout
                with self.subTest(medium=medium, binary=name):
                    self.assertNotIn(" .symtab ", sections)
                    self.assertNotIn(" .debug_", sections)

    def test_the_launcher_is_valid_and_the_icon_is_an_svg_picture(self):
        checked = subprocess.run(["desktop-file-validate", os.path.join(MEDIUM, LAUNCHER)],
                                 capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        icon = ElementTree.parse(os.path.join(MEDIUM, ICON)).getroot()
        self.assertEqual(icon.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertIn("viewBox", icon.attrib)


class StartFromMediumTest(unittest.TestCase):
    """The desktop's ways to start the program beside them, on a read-only disc mounted at
    a path with a space, a quote and an accent."""

    @classmethod
    def setUpClass(cls):
        cls.disc = copy_of_medium("Vendor's PPD Disc \u00e9")
        subprocess.run(["chmod", "-R", "a-w", cls.disc], check=True)
        cls.before = snapshot(cls.disc)

    def setUp(self):
        self.installer = None
        self.thunar = None

    def tearDown(self):
        if self.installer:
            self.installer.stop()
        if self.thunar:
            subprocess.run(["thunar", "--quit"], env=DESKTOP.env, capture_output=True,
                           timeout=30)
            self.thunar.wait(15)
        self.assertEqual(changes(self.before, snapshot(self.disc)), [])

    def opens_the_window(self, launched, ours=True):
        app = Installer(DESKTOP, os.path.join(self.disc, PROGRAM), folder=self.disc)
        self.installer = app
        app.attach(launched)
        log = wait_for_log(app, INTRO_END)
        self.assertEqual(log.split("\n"), intro(samples()) + [""])
        app.key("ctrl+q")
        status = app.wait_exit()
        if ours:
            self.assertEqual(status, 0)
        self.installer = None

    def test_autorun_script_as_the_desktop_runs_it_after_mounting(self):
        # The desktop runs it, once the user agreed, in the medium's root folder.
        self.opens_the_window(subprocess.Popen([os.path.join(self.disc, AUTORUN)],
                                               cwd=self.disc, env=DESKTOP.env))

    def test_launcher_through_gio_launch_in_its_own_folder(self):
        if not shutil.which("gio"):
            self.skipTest("no gio here (Debian's libglib2.0-bin)")
        # The program keeps gio's output open, so what gio (and then the program) says
        # goes to a file.
        with tempfile.TemporaryFile() as said:
            launch = subprocess.run(["gio", "launch", LAUNCHER], cwd=self.disc,
                                    env=DESKTOP.env, stdout=said, stderr=said, timeout=30)
            said.seek(0)
            self.assertEqual(launch.returncode, 0, said.read())
        self.opens_the_window(started_from(self.disc))

    def test_launcher_opened_in_thunar(self):
        import pyatspi
        if not shutil.which("thunar"):
            self.skipTest("no Thunar here (Debian's thunar)")
        # Thunar opens the disc's folder with the launcher selected; Return opens it, as a
        # double-click does.
        self.thunar = subprocess.Popen(["thunar", os.path.join(self.disc, LAUNCHER)],
                                       env=DESKTOP.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        window = wait_for(lambda: DESKTOP.xdotool(
            "search", "--onlyvisible", "--pid", str(self.thunar.pid), "--name",
            os.path.basename(self.disc), check=False).split(), what="Thunar's window")[0]
        DESKTOP.xdotool("windowfocus", "--sync", window)
        DESKTOP.xdotool("key", "Return")

        # A launcher the user has not trusted yet: Thunar asks, and the user trusts it.
        def launch_anyway():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.thunar.pid:
                    return [b for b in pyatspi.findAllDescendants(
                        app, lambda a: a.getRoleName() == "push button" and
                        a.name == "Launch Anyway") if
                        b.getState().contains(pyatspi.STATE_SHOWING)]
            return None
        button = wait_for(launch_anyway, what="Thunar to ask whether to trust the launcher")[0]
        box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        DESKTOP.xdotool("mousemove", str(box.x + box.width // 2),
                        str(box.y + box.height // 2), "click", "1")
        self.opens_the_window(started_from(self.disc), ours=False)


class InstallFromReadOnlyMediumTest(unittest.TestCase):
    """The sandbox build sits in a copy of the medium, whose "volume" leads out of it to a
    scratch folder: PPDs are read from the medium and written only into that folder."""

    def setUp(self):
        self.installer = None
        self.mounts = []
        if os.geteuid() != 0:
            self.skipTest("installing asks for rights through pkexec, and no one can answer "
                          "here: run as root to install from the medium")
        self.disc = copy_of_medium("PPD Disc")
        shutil.copy2(ARGS.binary, os.path.join(self.disc, SANDBOX))
        self.volume = tempfile.mkdtemp(dir=SCRATCH, prefix="volume-")
        os.symlink(self.volume, os.path.join(self.disc, "volume"))
        self.system = os.path.join(self.volume, SYSTEM_FOLDER)
        os.makedirs(self.system)
        names = samples()
        # One of them is installed already in an older version, to be replaced.
        self.older = names[1]
        with open(os.path.join(self.system, self.older), "wb") as f:
            f.write(ppd("Older"))

    def tearDown(self):
        if self.installer:
            self.installer.stop()
        for mount in reversed(self.mounts):
            subprocess.run(["umount", "-l", mount], check=False)

    def test_from_a_copy_without_write_permissions(self):
        # As root this does not stop writes; the snapshot shows there were none.
        subprocess.run(["chmod", "-R", "a-w", self.disc], check=True)
        self.install_twice()

    def test_from_a_read_only_mount(self):
        for options in (["--bind", self.disc, self.disc],
                        ["-o", "remount,bind,ro", self.disc]):
            mounted = subprocess.run(["mount", *options], capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest("cannot mount the medium read-only here: " +
                              mounted.stderr.strip())
            if not self.mounts:
                self.mounts.append(self.disc)
        with self.assertRaises(OSError) as refused:
            open(os.path.join(self.disc, "probe"), "wb").close()
        self.assertEqual(refused.exception.errno, errno.EROFS)
        self.install_twice()

    def install_twice(self):
        before = snapshot(self.disc)
        app = Installer(DESKTOP, os.path.join(self.disc, SANDBOX), folder=self.disc)
        self.installer = app
        app.start()
        names = samples()
        log = wait_for_log(app, INTRO_END)
        self.assertEqual(log.split("\n"), intro(names) + [""])

        app.click(app.find_accessible("push button", "Install PPDs")[0])
        expected = ([ADDED] + ["    " + n for n in names if n != self.older] +
                    [REPLACED, "    " + self.older])
        self.assertEqual(report_after(app, log, expected), expected)
        self.assertEqual(sorted(os.listdir(self.system), key=os.fsencode), names)
        for name in names:
            self.assertEqual(content(os.path.join(self.system, name)),
                             content(os.path.join(ARGS.samples, name)), name)

        log = log_of(app)
        app.key("Return")
        expected = [NONE_ADDED, NONE_REPLACED, UNCHANGED] + ["    " + n for n in names]
        self.assertEqual(report_after(app, log, expected), expected)
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(changes(before, snapshot(self.disc)), [])


if __name__ == "__main__":
    run_tests(sys.modules[__name__], add_arguments)
