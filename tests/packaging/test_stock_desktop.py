"""The medium on a desktop that has only what a stock Debian 12 GNOME installation has.

The package set is apt's choice for task-gnome-desktop on an empty system. In a mount
namespace of its own, every shared library of an installed package outside that set is
hidden under an empty file and the system's Qt plugin folder is emptied; there the medium
that `cmake --install` laid out must open its window, list its PPDs and install them, with a
session that names a copy of the system's Qt plugins. Only the program under test runs in
that namespace: the X server, the buses and the test's own tools keep their libraries.
"""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from harness import Installer, run_tests, wait_for_log  # noqa: E402
from test_install import ADDED, NONE_REPLACED, intro  # noqa: E402
from test_medium import lay_out, report_after  # noqa: E402

ARGS = None
DESKTOP = None
SCRATCH = None
MEDIUM = None
STOCK = None

PROGRAM = "ppd-installer"
CLI = "ppd-installer-cli"
MODEL_FOLDER = "/usr/share/cups/model"
INTRO_END = "view the OSX PPD directory."
SHARED_LIBRARY = re.compile(r"\.so(\.[0-9]+)*$")
# Carried although this desktop has them, since Debian 13's lacks them (its test checks
# that): the medium holds what either release's stock desktop lacks.
ONLY_ON_DEBIAN_12 = {"libicudata.so.72", "libicui18n.so.72", "libicuuc.so.72"}

# Run inside the namespace: hide each listed file, empty the plugin and model folders,
# then become the program, so that the test's process is the program's.
HIDE_AND_RUN = r"""
set -e
empty=$1 list=$2 plugins=$3; shift 3
while IFS= read -r file; do mount --bind "$empty" "$file"; done < "$list"
mount -t tmpfs -o mode=0755 medium-test "$plugins"
mount -t tmpfs -o mode=0755 medium-test "%s"
exec "$@"
""" % MODEL_FOLDER


def add_arguments(parser):
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--qt-plugins", required=True)


def stock_packages(scratch):
    """The packages apt installs for task-gnome-desktop on a system that has none."""
    empty_status = os.path.join(scratch, "empty-status")
    open(empty_status, "w").close()
    planned = subprocess.run(
        ["apt-get", "-s", "-o", "Dir::State::status=" + empty_status,
         "install", "task-gnome-desktop"],
        capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
    if planned.returncode != 0:
        raise RuntimeError("apt cannot plan a stock desktop (scripts/install-deps.sh fetches "
                           "its package lists):\n" + planned.stdout + planned.stderr)
    names = {line.split()[1] for line in planned.stdout.splitlines()
             if line.startswith("Inst ")}
    if "task-gnome-desktop" not in names:
        raise RuntimeError("apt's plan holds no task-gnome-desktop:\n" + planned.stdout)
    return names


def setUpModule():
    global SCRATCH, MEDIUM, STOCK
    SCRATCH = tempfile.mkdtemp(prefix="ppd-stock-")
    MEDIUM = lay_out(ARGS.cmake, ARGS.build_dir, os.path.join(SCRATCH, "medium"))
    STOCK = stock_packages(SCRATCH)


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def package_name(owner):
    """dpkg's "name:arch" as apt's plan spells it."""
    return owner.split(":")[0]


def owners(paths):
    """The package that owns each path, trying the path as dpkg may have recorded it: as it
    is, resolved, and with or without /usr in front (the /lib link)."""
    found = {}
    for path in paths:
        real = os.path.realpath(path)
        candidates = [path, real]
        for p in (path, real):
            candidates.append(p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p)
        for candidate in candidates:
            asked = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True,
                                   text=True)
            if asked.returncode == 0:
                found[path] = [package_name(line.split(": ")[0].split(", ")[0])
                               for line in asked.stdout.splitlines()][0]
                break
    return found


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def hidden_libraries():
    """Every shared library file of an installed package that a stock desktop lacks, as
    the path of a regular file: binding over a link would hide what it points to, which
    may belong to a package the desktop has."""
    installed = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\n"],
                               capture_output=True, text=True, check=True).stdout.split()
    extra = sorted(set(installed) - STOCK)
    listed = subprocess.run(["dpkg-query", "-L", *extra], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    files = set()
    for path in listed:
        if not SHARED_LIBRARY.search(path):
            continue
        folder, name = os.path.split(path)
        resolved = os.path.join(os.path.realpath(folder), name)
        try:
            mode = os.lstat(resolved).st_mode
        except FileNotFoundError:
            continue
        if stat.S_ISREG(mode) and is_elf(resolved):
            files.add(resolved)
    return sorted(files)


def dependencies(binary, search):
    """The shared libraries binary needs, by name, and where the loader finds each when
    search comes first."""
    listed = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True,
                            env=dict(os.environ, LD_LIBRARY_PATH=search)).stdout
    found = {}
    for line in listed.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "=>":
            found[parts[0]] = parts[2]
    return found


def system_libraries():
    """Where the system's loader finds each library of this machine's kind, by name."""
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True,
                           check=True).stdout
    found = {}
    for name, kind, path in re.findall(r"^\s*(\S+) \(([^)]*)\) => (\S+)$", cache, re.M):
        if "x86-64" in kind:
            found.setdefault(name, path)
    return found


class CarriedTest(unittest.TestCase):
    """What the medium carries is exactly what the program needs and a stock desktop
    lacks."""

    def test_the_medium_carries_what_a_stock_desktop_lacks_and_nothing_else(self):
        lib = os.path.join(MEDIUM, "lib")
        plugins = [os.path.join(folder, name)
                   for folder, _folders, names in os.walk(os.path.join(MEDIUM, "plugins"))
                   for name in names]
        self.assertEqual(sorted(os.path.relpath(p, MEDIUM) for p in plugins),
                         ["plugins/platforms/libqxcb.so",
                          "plugins/platformthemes/libqgtk3.so"])
        needed = {}
        for binary in [os.path.join(MEDIUM, PROGRAM), os.path.join(MEDIUM, CLI)] + plugins:
            needed.update(dependencies(binary, lib))
        self.assertNotIn("not", needed.values(), "a library the medium needs is nowhere")

        carried = {name for name, path in needed.items() if path.startswith(lib + "/")}
        files = {os.path.basename(os.path.realpath(os.path.join(lib, name)))
                 for name in carried}
        self.assertEqual(sorted(os.listdir(lib)), sorted(carried | files),
                         "lib/ holds what the program needs, under the names it needs")

        # Where the system has each library, and which package put it there.
        system = system_libraries()
        self.assertLessEqual(carried, set(system), "carried, and not from this system")
        owner = owners(sorted({system[name] for name in carried} |
                              {path for name, path in needed.items() if name not in carried}))
        on_stock = sorted(name for name in carried if owner.get(system[name]) in STOCK)
        self.assertEqual(on_stock, sorted(ONLY_ON_DEBIAN_12),
                         "carried, although both releases' stock desktops have them")
        missing = sorted("%s (%s)" % (name, owner.get(path)) for name, path in needed.items()
                         if name not in carried and owner.get(path) not in STOCK)
        self.assertEqual(missing, [], "left out, although a stock desktop lacks them; "
                         "cmake/desktop-libraries.txt lists what is left out")


class StockDesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("hiding libraries takes a mount namespace and installing "
                                    "writes the system's model folder: run as root")
        probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            raise unittest.SkipTest("no mount namespace can be made here: " +
                                    probe.stderr.strip())
        cls.empty = os.path.join(SCRATCH, "empty")
        open(cls.empty, "w").close()
        cls.hidden = hidden_libraries()
        cls.list = os.path.join(SCRATCH, "hidden")
        with open(cls.list, "w") as f:
            f.writelines(path + "\n" for path in cls.hidden)
        cls.session_plugins = os.path.join(SCRATCH, "session-plugins")
        shutil.copytree(ARGS.qt_plugins, cls.session_plugins, symlinks=True)

    def setUp(self):
        self.installer = None

    def tearDown(self):
        if self.installer:
            self.installer.stop()

    def on_stock_desktop(self, program, **kwargs):
        env = dict(DESKTOP.env)
        # A KDE session names its plugin folders; the GNOME one picks the GTK theme.
        env.update(QT_PLUGIN_PATH=self.session_plugins,
                   QT_QPA_PLATFORM_PLUGIN_PATH=os.path.join(self.session_plugins, "platforms"),
                   XDG_CURRENT_DESKTOP="GNOME")
        return subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", HIDE_AND_RUN,
             "hide-and-run", self.empty, self.list, ARGS.qt_plugins, program],
            env=env, **kwargs)

    def test_the_system_qt_is_hidden_there(self):
        # A program that takes its Qt from the system does not start at all.
        run = self.on_stock_desktop(ARGS.binary, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
        said = run.communicate(timeout=60)[0]
        self.assertEqual(run.returncode, 127, said)
        self.assertIn("libQt6", said)

    def test_the_medium_lists_and_installs_with_its_own_qt(self):
        qt_core = os.path.realpath(system_libraries()["libQt6Core.so.6"])
        self.assertIn(qt_core, self.hidden)
        ppds = os.path.join(MEDIUM, "PPDs")
        names = sorted(os.listdir(ppds), key=os.fsencode)
        # Qt reads its embedded qt.conf, never one on disk that would lead it elsewhere.
        with open(os.path.join(MEDIUM, "qt.conf"), "w") as f:
            f.write("[Paths]\nPrefix = %s\nPlugins = %s\n" % (self.session_plugins,
                                                                self.session_plugins))
        self.addCleanup(os.remove, os.path.join(MEDIUM, "qt.conf"))
        app = Installer(DESKTOP, os.path.join(MEDIUM, PROGRAM), folder=MEDIUM)
        self.installer = app
        app.attach(self.on_stock_desktop(os.path.join(MEDIUM, PROGRAM),
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
        pid = app.process.pid
        there = "/proc/%d/root" % pid
        self.assertEqual(os.path.getsize(there + qt_core), 0, "the system's Qt is hidden")
        self.assertEqual(os.listdir(there + ARGS.qt_plugins), [])

        log = wait_for_log(app, INTRO_END)
        self.assertEqual(log.split("\n"), intro(names) + [""])
        app.click(app.find_accessible("push button", "Install PPDs")[0])
        expected = [ADDED] + ["    " + n for n in names] + [NONE_REPLACED]
        # A desktop with no cupsd running has one more line: no printers were checked.
        self.assertEqual(report_after(app, log, expected, "No printers were checked: "), expected)
        model = there + MODEL_FOLDER
        self.assertEqual(sorted(os.listdir(model), key=os.fsencode), names)
        for name in names:
            with open(os.path.join(model, name), "rb") as installed, \
                    open(os.path.join(ppds, name), "rb") as source:
                self.assertEqual(installed.read(), source.read(), name)

        with open("/proc/%d/maps" % pid) as f:
            mapped = {line.split(None, 5)[5].strip() for line in f if len(line.split()) == 6}
        qt = sorted(path for path in mapped
                    if os.path.basename(path).startswith("libQt6") or "/plugins/" in path
                    or path.startswith(self.session_plugins))
        self.assertIn(os.path.join(MEDIUM, "plugins/platforms/libqxcb.so"), qt)
        self.assertIn(os.path.join(MEDIUM, "plugins/platformthemes/libqgtk3.so"), qt)
        self.assertEqual([path for path in qt if not path.startswith(MEDIUM + "/")], [])

        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        self.installer = None


if __name__ == "__main__":
    run_tests(sys.modules[__name__], add_arguments)
