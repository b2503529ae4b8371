"""The medium on Debian 13 (trixie), in a root made from Debian's archive with only what a
stock trixie GNOME desktop has.

debootstrap lays out a minimal trixie, and apt adds the packages of trixie's stock desktop
(apt's choice for task-gnome-desktop there) that hold the libraries the medium leaves out,
nothing else. That root is kept under /var/cache between runs, keyed by what went into
it, and each run works on an overlay of it. In the root, with the X server's socket and
the medium shared in, the command line installs the samples and the window lists and
installs them. Skips with the reason when the archive cannot be reached and no root is
kept, or when a root cannot be made here.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import Installer, run_tests, wait_for_log  # noqa: E402
from test_install import ADDED, NONE_REPLACED, intro  # noqa: E402
from test_medium import lay_out, report_after  # noqa: E402
from test_stock_desktop import ONLY_ON_DEBIAN_12, dependencies  # noqa: E402

ARGS = None
DESKTOP = None
SCRATCH = None
MEDIUM = None
KEPT = None
STOCK = None

SUITE = "trixie"
ARCHIVE = "http://deb.debian.org/debian"
# The packages of trixie's stock desktop whose libraries (and theirs, through apt) are
# those the medium leaves out, and a font to draw the window with.
PACKAGES = sorted([
    "libgtk-3-0t64", "libcups2t64", "libgcrypt20", "libegl1", "libglx0", "libopengl0",
    "libgomp1", "libsm6", "libxcb-icccm4", "libxcb-image0", "libxcb-keysyms1",
    "libxcb-render-util0", "libxcb-shape0", "libxkbcommon-x11-0", "fonts-dejavu-core",
])
CACHE = "/var/cache/ppd-installer-tests"
PROGRAM = "ppd-installer"
CLI = "ppd-installer-cli"
MODEL_FOLDER = "/usr/share/cups/model"
INTRO_END = "view the OSX PPD directory."
DESKTOP_LIBRARIES = os.path.join(HERE, "..", "..", "cmake", "desktop-libraries.txt")

# Run in a mount namespace of its own: the kept root under an overlay, the shared folders
# (colon-separated: the medium, the X server's socket, the buses) at their own paths, a
# tmpfs as the model folder; then become the program, so that the test's process is the
# program's.
ENTER_ROOT = r"""
set -e -f
kept=$1 work=$2 shared=$3; shift 3
root=$work/root
mount -t overlay debian13 -o "lowerdir=$kept,upperdir=$work/upper,workdir=$work/work" "$root"
IFS=:
for folder in $shared; do mkdir -p "$root$folder"; mount --bind "$folder" "$root$folder"; done
unset IFS
mount -t proc proc "$root/proc"
mkdir -p "$root%s"
mount -t tmpfs -o mode=0755 medium-test "$root%s"
exec chroot "$root" "$@"
""" % (MODEL_FOLDER, MODEL_FOLDER)


def add_arguments(parser):
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)


def in_root(root, *command, **kwargs):
    return subprocess.run(["chroot", root, *command], capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C", DEBIAN_FRONTEND="noninteractive"),
                          **kwargs)


def checked(run, what):
    if run.returncode != 0:
        raise RuntimeError("%s failed:\n%s%s" % (what, run.stdout, run.stderr))
    return run.stdout


def installed(root):
    return set(checked(in_root(root, "dpkg-query", "-W", "-f", "${Package}\n"),
                       "dpkg-query").split())


def make_root(folder):
    """A minimal trixie in folder/root with PACKAGES added, and in folder/stock-packages
    what apt installs there for task-gnome-desktop on an empty system."""
    root = os.path.join(folder, "root")
    checked(subprocess.run(["debootstrap", "--variant=minbase", SUITE, root, ARCHIVE],
                           capture_output=True, text=True), "debootstrap")
    shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
    checked(in_root(root, "apt-get", "update", "-qq"), "apt-get update")
    open(os.path.join(root, "tmp", "empty-status"), "w").close()
    planned = checked(in_root(root, "apt-get", "-s", "-o",
                              "Dir::State::status=/tmp/empty-status",
                              "install", "task-gnome-desktop"), "apt's plan of a desktop")
    stock = {line.split()[1] for line in planned.splitlines() if line.startswith("Inst ")}
    if "task-gnome-desktop" not in stock or not set(PACKAGES) <= stock:
        raise RuntimeError("not on trixie's stock desktop: %s" % sorted(set(PACKAGES) - stock))
    base = installed(root)
    checked(in_root(root, "apt-get", "install", "-y", "-qq", "--no-install-recommends",
                    *PACKAGES), "apt-get install")
    extra = sorted(installed(root) - base - stock)
    if extra:
        raise RuntimeError("apt added packages a stock desktop lacks: %s" % extra)
    in_root(root, "apt-get", "clean")
    for name in os.listdir(os.path.join(root, "var", "lib", "apt", "lists")):
        path = os.path.join(root, "var", "lib", "apt", "lists", name)
        if os.path.isfile(path):
            os.remove(path)
    os.remove(os.path.join(root, "tmp", "empty-status"))
    with open(os.path.join(folder, "stock-packages"), "w") as f:
        f.writelines(name + "\n" for name in sorted(stock))


def archive_unreachable():
    try:
        with urllib.request.urlopen("%s/dists/%s/Release" % (ARCHIVE, SUITE), timeout=20):
            return None
    except OSError as error:
        return str(error)


def kept_root():
    """The kept root's folder, made now when there is none; its key is what goes into it."""
    key = hashlib.sha256(" ".join([SUITE, ARCHIVE] + PACKAGES).encode()).hexdigest()[:16]
    folder = os.path.join(CACHE, "debian13-" + key)
    if os.path.isdir(folder):
        return folder
    if not shutil.which("debootstrap"):
        raise unittest.SkipTest("debootstrap is missing (scripts/install-deps.sh installs it)")
    unreachable = archive_unreachable()
    if unreachable:
        raise unittest.SkipTest("Debian's archive cannot be reached (%s) and no root is kept "
                                "in %s" % (unreachable, CACHE))
    try:
        os.makedirs(CACHE, exist_ok=True)
        making = tempfile.mkdtemp(prefix="making-", dir=CACHE)
    except OSError:
        # Nowhere to keep it: made for this run only.
        making = folder = tempfile.mkdtemp(dir=SCRATCH)
    started = time.monotonic()
    try:
        make_root(making)
    except BaseException:
        shutil.rmtree(making, ignore_errors=True)
        raise
    print("made the Debian 13 root in %.0f s" % (time.monotonic() - started), file=sys.stderr)
    if making != folder:
        try:
            os.rename(making, folder)
        except OSError:
            # Another run kept its root first.
            shutil.rmtree(making, ignore_errors=True)
    return folder


def setUpModule():
    global SCRATCH, MEDIUM, KEPT, STOCK
    if os.geteuid() != 0:
        raise unittest.SkipTest("making a root and entering it take root")
    SCRATCH = tempfile.mkdtemp(prefix="ppd-debian13-")
    KEPT = kept_root()
    with open(os.path.join(KEPT, "stock-packages")) as f:
        STOCK = set(f.read().split())
    MEDIUM = lay_out(ARGS.cmake, ARGS.build_dir, os.path.join(SCRATCH, "medium"))


def tearDownModule():
    if SCRATCH:
        shutil.rmtree(SCRATCH, ignore_errors=True)


def accessibility_bus_folder():
    """Where the desktop's accessibility bus listens, when that is a path."""
    asked = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
         "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
        env=DESKTOP.env, capture_output=True, text=True, timeout=30)
    found = re.search(r"unix:path=([^,']+)", asked.stdout)
    return [os.path.dirname(found.group(1))] if found else []


def entered(*command, shared=("/tmp",), **kwargs):
    """command run in a fresh overlay of the kept root."""
    work = tempfile.mkdtemp(dir=SCRATCH)
    for name in ("root", "upper", "work"):
        os.mkdir(os.path.join(work, name))
    return subprocess.Popen(
        ["unshare", "--mount", "--propagation", "private", "sh", "-c", ENTER_ROOT,
         "enter-root", os.path.join(KEPT, "root"), work, ":".join(shared), *command],
        **kwargs)


def in_overlay(*command):
    run = entered(*command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = run.communicate(timeout=120)
    return run.returncode, out, err


def desktop_libraries():
    with open(DESKTOP_LIBRARIES) as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


class CarriedTest(unittest.TestCase):
    def test_the_root_has_every_library_the_medium_leaves_out(self):
        # The root holds only trixie's stock packages, so this is the list checked
        # against that desktop.
        status, listed, err = in_overlay("ldconfig", "-p")
        self.assertEqual(status, 0, err)
        there = {line.split()[0] for line in listed.splitlines()[1:] if "x86-64" in line}
        self.assertEqual(sorted(desktop_libraries() - there), [],
                         "listed as on every desktop, but not on Debian 13's")

    def test_every_library_the_medium_needs_is_found_there(self):
        binaries = [os.path.join(MEDIUM, PROGRAM), os.path.join(MEDIUM, CLI)] + [
            os.path.join(folder, name)
            for folder, _folders, names in os.walk(os.path.join(MEDIUM, "plugins"))
            for name in names]
        for binary in binaries:
            # Qt loads its plugins into a program whose search path names lib/.
            status, listed, err = in_overlay("env", "LD_LIBRARY_PATH=" +
                                             os.path.join(MEDIUM, "lib"), "ldd", binary)
            with self.subTest(binary=os.path.relpath(binary, MEDIUM)):
                self.assertEqual(status, 0, err)
                self.assertNotIn("not found", listed)
        # What Debian 12's desktop has and the medium carries all the same is what Debian
        # 13's lacks: ICU 72.
        needed = dependencies(os.path.join(MEDIUM, PROGRAM), os.path.join(MEDIUM, "lib"))
        for name in sorted(ONLY_ON_DEBIAN_12):
            self.assertEqual(needed.get(name), os.path.join(MEDIUM, "lib", name))
        self.assertEqual(sorted(STOCK & {"libicu72", "libicu72t64"}), [])


class Debian13Test(unittest.TestCase):
    def setUp(self):
        self.installer = None

    def tearDown(self):
        if self.installer:
            self.installer.stop()

    def assert_installed(self, model):
        ppds = os.path.join(MEDIUM, "PPDs")
        names = sorted(os.listdir(ppds), key=os.fsencode)
        self.assertEqual(sorted(os.listdir(model), key=os.fsencode), names)
        for name in names:
            with open(os.path.join(model, name), "rb") as copy, \
                    open(os.path.join(ppds, name), "rb") as source:
                self.assertEqual(copy.read(), source.read(), name)

    def test_the_command_line_installs_the_samples(self):
        # Listed only after the run, from inside: the model folder is the run's own tmpfs.
        script = '"$1" --install --json; status=$?; cp -a %s/. "$2"; exit $status' % (
            MODEL_FOLDER)
        copies = tempfile.mkdtemp(dir=SCRATCH)
        status, out, err = in_overlay("sh", "-c", script, "run",
                                      os.path.join(MEDIUM, CLI), copies)
        self.assertEqual(status, 0, out + err)
        self.assertEqual(sorted(json.loads(out)["added"], key=os.fsencode),
                         sorted(os.listdir(os.path.join(MEDIUM, "PPDs")), key=os.fsencode))
        self.assert_installed(copies)

    def test_the_window_lists_and_installs_the_samples(self):
        names = sorted(os.listdir(os.path.join(MEDIUM, "PPDs")), key=os.fsencode)
        app = Installer(DESKTOP, os.path.join(MEDIUM, PROGRAM), folder=MEDIUM)
        self.installer = app
        # The GNOME session picks the GTK theme.
        env = dict(DESKTOP.env, XDG_CURRENT_DESKTOP="GNOME")
        app.attach(entered(os.path.join(MEDIUM, PROGRAM),
                           shared=["/tmp"] + accessibility_bus_folder(), env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
        log = wait_for_log(app, INTRO_END)
        self.assertEqual(log.split("\n"), intro(names) + [""])
        app.click(app.find_accessible("push button", "Install PPDs")[0])
        expected = [ADDED] + ["    " + n for n in names] + [NONE_REPLACED]
        # A desktop with no cupsd running has one more line: no printers were checked.
        self.assertEqual(report_after(app, log, expected, "No printers were checked: "), expected)
        there = "/proc/%d/root" % app.process.pid
        self.assert_installed(there + MODEL_FOLDER)

        # Seen from here, the root's files lie under the overlay's folder.
        inside = re.compile(re.escape(SCRATCH) + r"/[^/]+/root(/.*)$")
        with open("/proc/%d/maps" % app.process.pid) as f:
            mapped = {inside.sub(r"\1", line.split(None, 5)[5].strip())
                      for line in f if len(line.split()) == 6}
        # Qt, its plugins and ICU from the medium; GTK 3 from Debian 13.
        for carried in ("plugins/platforms/libqxcb.so", "plugins/platformthemes/libqgtk3.so",
                        "lib/libicuuc.so.72.1", "lib/libQt6Widgets.so.6.4.2"):
            self.assertIn(os.path.join(MEDIUM, carried), mapped)
        gtk = [path for path in mapped if os.path.basename(path).startswith("libgtk-3.so")]
        self.assertEqual(len(gtk), 1, sorted(mapped))
        self.assertTrue(os.path.exists(os.path.join(KEPT, "root") + gtk[0]), gtk[0])

        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.installer = None


if __name__ == "__main__":
    run_tests(sys.modules[__name__], add_arguments)
