"""Printers on the drivers just installed, against the real scheduler: the queues on a
replaced PPD move to the new version with their settings kept, from the command line and
from the window's question, and a printer CUPS can reach is set up with the driver that
names it. The requests go as root straight to CUPS's socket.

Needs root, cupsd and a mount namespace: it re-runs itself in one, with a private cupsd
(private_cups.py) whose backend folder holds a test backend, and skips with the reason
where it cannot.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_cups  # noqa: E402
import private_system_bus  # noqa: E402
from harness import Installer, lay_out_program, log_of, wait_for  # noqa: E402

ARGS = None
DESKTOP = None
CUPS = None
DISPLAYS = range(70, 80)
PK_HELPER_SERVICE = "/usr/share/dbus-1/system-services/org.opensuse.CupsPkHelper.Mechanism.service"

LASER = "Example Laser 2100.ppd"
COLORJET = "Example ColorJet 500.ppd"
# A USB-like printer whose device ID names the laser sample, and one no sample is for.
LASER_URI = "testusb://Example/Laser2100?serial=1"
OTHER_URI = "testusb://Other/Thing9?serial=2"
BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct %s "Example Printworks Example Laser 2100" "Example Laser 2100 (USB)" "MFG:Example Printworks;MDL:Example Laser 2100;CMD:POSTSCRIPT;" ""'
  echo 'direct %s "Other Maker Thing 9" "Thing 9 (USB)" "MANUFACTURER:Other Maker;MODEL:Thing 9;" ""'
  exit 0
fi
cat >/dev/null
""" % (LASER_URI, OTHER_URI)
# A backend that takes far longer than the program lets CUPS look.
SLOW_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  sleep 60
  exit 0
fi
cat >/dev/null
"""


class SilentScheduler:
    """A socket that takes connections and never answers, as a CUPS that hangs; it notes
    when the first one came."""

    def __init__(self, path):
        import socket
        import threading
        self.path = path
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(8)
        self.connected = None
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.held.append(connection)
            if self.connected is None:
                self.connected = time.monotonic()

    def close(self):
        self.server.close()
        for connection in self.held:
            connection.close()


def keyword(path, name):
    with open(path, encoding="latin-1") as f:
        found = re.search(r'^\*%s:\s*"?([^"\n]*)"?' % re.escape(name), f.read(), re.MULTILINE)
    return found.group(1).strip() if found else None


def queue_ppd(queue):
    return os.path.join(CUPS.config, "ppd", queue + ".ppd")


def describe(queue):
    """A queue's driver and default page size, for the record."""
    path = queue_ppd(queue)
    return "%s: *NickName %r, *DefaultPageSize %s" % (
        queue, keyword(path, "NickName"), keyword(path, "DefaultPageSize"))


class CupsCase(unittest.TestCase):
    """Each case starts with the samples on a medium of its own, no queue and no PPD."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ppd-printers-")
        self.binary = lay_out_program(ARGS.binary, self.folder, plugins=True)
        self.cli = lay_out_program(ARGS.cli, self.folder)
        self.ppds = os.path.join(self.folder, "PPDs")
        os.mkdir(self.ppds)
        for name in os.listdir(ARGS.samples):
            shutil.copy2(os.path.join(ARGS.samples, name), self.ppds)
            os.chmod(os.path.join(self.ppds, name), 0o644)
        for line in CUPS.run("lpstat", "-p").stdout.splitlines():
            if line.startswith("printer "):
                CUPS.run("lpadmin", "-x", line.split()[1], check=True)
        for name in os.listdir(private_cups.MODEL_FOLDER):
            os.remove(os.path.join(private_cups.MODEL_FOLDER, name))
        self.installer = None

    def tearDown(self):
        if self.installer:
            self.installer.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_cli(self, *args, env=None):
        result = subprocess.run([self.cli, *args], capture_output=True, text=True, timeout=120,
                                env=env or CUPS.env)
        return result

    def json_of(self, *args, env=None):
        result = self.run_cli(*args, "--json", env=env)
        try:
            return result.returncode, json.loads(result.stdout)
        except ValueError:
            raise AssertionError("not JSON (%d): %r %r" % (result.returncode, result.stdout,
                                                           result.stderr))

    def make_queues(self):
        """The samples installed; Office on the laser sample set to A4, Studio on the
        colour one, Raw on no PPD at all."""
        status, _ = self.json_of("--install")
        self.assertEqual(status, 0)
        CUPS.run("lpadmin", "-p", "Office", "-E", "-v", "ipp://localhost/ipp/print", "-m", LASER,
                 "-o", "PageSize=A4", check=True)
        CUPS.run("lpadmin", "-p", "Studio", "-E", "-v", "ipp://localhost/ipp/print2", "-m",
                 COLORJET, check=True)
        CUPS.run("lpadmin", "-p", "Raw", "-E", "-v", "ipp://localhost/ipp/print3", check=True)
        self.assertEqual(keyword(queue_ppd("Office"), "NickName"), "Example Laser 2100, 1.0")

    def replace_laser(self):
        """A fixed version of the laser sample on the medium: a new *NickName, and Letter
        where the earlier one had A4 by default."""
        path = os.path.join(self.ppds, LASER)
        with open(path, encoding="latin-1") as f:
            text = f.read()
        text = text.replace('"Example Laser 2100, 1.0"', '"Example Laser 2100, 2.0"')
        text = text.replace("*DefaultPageSize: A4", "*DefaultPageSize: Letter")
        with open(path, "w", encoding="latin-1") as f:
            f.write(text)

    def contents(self, *queues):
        result = {}
        for queue in queues:
            path = queue_ppd(queue)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    result[queue] = f.read()
        return result



class PrintersTest(CupsCase):
    """As root: the requests go straight to CUPS's socket."""

    # The command line.

    def test_the_command_line_lists_then_moves_exactly_the_queues_on_the_replaced_driver(self):
        self.make_queues()
        self.replace_laser()
        before = self.contents("Office", "Studio", "Raw")
        print("before: " + describe("Office"), file=sys.stderr)

        status, plain = self.json_of("--check")
        self.assertEqual((status, "printers" in plain), (2, False), plain)
        status, listed = self.json_of("--check", "--update-printers")
        print("--check --update-printers --json: %s (exit %d)" % (json.dumps(listed), status),
              file=sys.stderr)
        self.assertEqual(status, 2)
        self.assertEqual(listed["printers"], [{"name": "Office", "driver": "Example Laser 2100, 2.0",
                                               "result": "would update"}])
        self.assertEqual(self.contents("Office", "Studio", "Raw"), before, "a check changed a queue")
        text = self.run_cli("--check", "--update-printers")
        self.assertEqual(text.returncode, 2)
        self.assertIn('The printer "Office" would move to the new version of '
                      '"Example Laser 2100, 2.0".', text.stdout.splitlines())

        status, done = self.json_of("--install", "--update-printers")
        self.assertEqual(status, 0, done)
        self.assertEqual(done["replaced"], [LASER])
        self.assertEqual(done["printers"], [{"name": "Office", "driver": "Example Laser 2100, 2.0",
                                             "result": "updated"}])
        print("after: " + describe("Office"), file=sys.stderr)
        self.assertEqual(keyword(queue_ppd("Office"), "NickName"), "Example Laser 2100, 2.0")
        # The queue's chosen A4 stays, though the new version's default is Letter.
        self.assertEqual(keyword(queue_ppd("Office"), "DefaultPageSize"), "A4")
        after = self.contents("Studio", "Raw")
        self.assertEqual(after, {k: v for k, v in before.items() if k != "Office"})
        self.assertIn("Example Laser 2100, 2.0",
                      CUPS.run("lpstat", "-l", "-p", "Office", check=True).stdout +
                      CUPS.run("lpoptions", "-p", "Office", check=True).stdout)

        # Nothing replaced now: nothing to move, no work.
        status, again = self.json_of("--check", "--update-printers")
        self.assertEqual((status, again["printers"]), (0, []))

    def test_with_cups_not_answering_the_install_stands_and_one_line_says_why(self):
        self.make_queues()
        self.replace_laser()
        away = dict(CUPS.env, CUPS_SERVER=os.path.join(CUPS.state, "nobody-listens.sock"))
        result = self.run_cli("--install", "--update-printers", env=away)
        self.assertEqual(result.returncode, 0, result.stderr)
        last = result.stdout.rstrip("\n").split("\n")[-1]
        self.assertTrue(last.startswith("No printers were checked: CUPS is not running"), last)
        self.assertEqual(keyword(queue_ppd("Office"), "NickName"), "Example Laser 2100, 1.0")

        self.replace_laser_again()
        status, out = self.json_of("--install", "--update-printers", env=away)
        self.assertEqual((status, out["replaced"], out["printers"]), (0, [LASER], []))
        self.assertIn("CUPS is not running", out["printers_not_checked"])

    def replace_laser_again(self):
        path = os.path.join(self.ppds, LASER)
        with open(path, "a", encoding="latin-1") as f:
            f.write("*% one more fix\n")

    # The window.

    def start_window(self, cups_server=None):
        self.installer = Installer(DESKTOP, self.binary, folder=self.folder)
        self.installer.start(env={"CUPS_SERVER": cups_server or CUPS.socket})
        wait_for(lambda: "view the OSX PPD directory." in log_of(self.installer),
                 what="the introduction")
        self.installer.click(self.installer.find_accessible("push button", "Install PPDs")[0])

    def question(self, needle, timeout=30):
        return wait_for(lambda: [t for t in self.installer.message_box_texts() if needle in t],
                        timeout=timeout, what="a question with %r" % needle)[0]

    def press(self, button):
        self.installer.click(self.installer.find_accessible("push button", button)[0])

    def test_the_window_asks_once_and_update_printers_moves_the_queue(self):
        self.make_queues()
        self.replace_laser()
        before = self.contents("Studio", "Raw")
        self.start_window()
        text = self.question("still use the earlier version")
        print("the window asks: %r" % text, file=sys.stderr)
        self.assertIn('"Office": Example Laser 2100, 1.0', text)
        self.assertNotIn("Studio", text)
        self.assertIn("Their settings stay", text)
        if ARGS.screenshots:
            shot = os.path.join(ARGS.screenshots, "printers-question.png")
            subprocess.run(["import", "-window", "root", shot], env=DESKTOP.env, timeout=30)
            print("screenshot: " + shot, file=sys.stderr)
        self.press("Update Printers")
        wait_for(lambda: 'The printer "Office" now uses the new version of '
                 '"Example Laser 2100, 2.0".' in log_of(self.installer), timeout=30,
                 what="the line for Office")
        self.assertEqual(keyword(queue_ppd("Office"), "NickName"), "Example Laser 2100, 2.0")
        self.assertEqual(keyword(queue_ppd("Office"), "DefaultPageSize"), "A4")
        self.assertEqual(self.contents("Studio", "Raw"), before)
        # Then the laser printer on USB, which has no queue, is offered; not now.
        self.question("Set up")
        self.press("Not Now")

    def test_not_now_leaves_every_queue_as_it_was(self):
        self.make_queues()
        self.replace_laser()
        before = self.contents("Office", "Studio", "Raw")
        self.start_window()
        self.question("still use the earlier version")
        self.press("Not Now")
        wait_for(lambda: 'The printer "Office" still uses the earlier version of '
                 '"Example Laser 2100, 1.0": not updated now' in log_of(self.installer),
                 what="the line for Office")
        self.assertEqual(self.contents("Office", "Studio", "Raw"), before)

    def test_a_printer_cups_can_reach_is_set_up_with_the_driver_that_names_it(self):
        self.start_window()
        text = self.question("Set up", timeout=60)
        print("the window offers: %r" % text, file=sys.stderr)
        self.assertIn('"Example Printworks Example Laser 2100"', text)
        self.assertIn("Example Laser 2100, 1.0", text)
        self.press("Set Up")
        line = 'is set up as "Example-Laser-2100" with "Example Laser 2100, 1.0".'
        wait_for(lambda: line in log_of(self.installer), timeout=30, what="the set-up line")
        state = CUPS.run("lpstat", "-p", "Example-Laser-2100", "-v", "Example-Laser-2100",
                         check=True).stdout
        self.assertIn("device for Example-Laser-2100: " + LASER_URI, state)
        self.assertIn("enabled", state)
        self.assertEqual(keyword(queue_ppd("Example-Laser-2100"), "NickName"),
                         "Example Laser 2100, 1.0")
        accepting = CUPS.run("lpstat", "-a", "Example-Laser-2100", check=True).stdout
        self.assertIn("accepting requests", accepting)
        # The device no sample names is never offered.
        time.sleep(1)
        self.assertFalse(self.installer.message_box_texts())
        self.assertNotIn("Thing 9", log_of(self.installer))

    def test_setting_up_a_printer_never_changes_a_queue_of_the_same_name(self):
        self.make_queues()
        before = self.contents("Office")

        def add(queue):
            return subprocess.run([ARGS.road, "add", queue, LASER_URI, COLORJET], env=CUPS.env,
                                  capture_output=True, text=True, timeout=120).stdout.strip()
        self.assertEqual(add("Office"), 'a printer named "Office" is already set up')
        self.assertEqual(self.contents("Office"), before)
        self.assertIn("device for Office: ipp://localhost/ipp/print",
                      CUPS.run("lpstat", "-v", "Office", check=True).stdout)
        # The same request under a free name sets the printer up.
        self.assertEqual(add("Desk"), "ok")
        self.assertEqual(keyword(queue_ppd("Desk"), "NickName"),
                         keyword(os.path.join(self.ppds, COLORJET), "NickName"))

    def test_a_cups_that_never_answers_neither_freezes_the_window_nor_holds_up_the_install(self):
        silent = SilentScheduler(os.path.join(self.folder, "silent.sock"))
        self.addCleanup(silent.close)
        self.start_window(cups_server=silent.path)
        wait_for(lambda: silent.connected, what="the window asking CUPS for its queues")
        # The window answers a screen reader while it waits: its events are handled.
        log_of(self.installer)
        answered = time.monotonic() - silent.connected
        print("the window answered %.2f s into the wait" % answered, file=sys.stderr)
        self.assertLess(answered, 4.0, "the window did not answer while it waited for CUPS")
        line = "No printers were checked: CUPS did not answer within 5 seconds."
        wait_for(lambda: line in log_of(self.installer), timeout=30, what="the line on CUPS")
        took = time.monotonic() - silent.connected
        print("CUPS given up on, and the run done, %.1f s into the wait" % took, file=sys.stderr)
        # Five seconds for CUPS, then the run; libcups alone would wait some 15 s.
        self.assertLess(took, 10.0)
        self.assertEqual(sorted(os.listdir(private_cups.MODEL_FOLDER)),
                         sorted(os.listdir(ARGS.samples)))

    def test_cancel_ends_the_wait_for_printers_at_once_and_nothing_is_offered(self):
        slow = CUPS.add_backend("testslow", SLOW_BACKEND)
        self.addCleanup(os.remove, slow)
        self.start_window()
        busy = "Looking for printers"
        self.question(busy, timeout=60)
        pressed = time.monotonic()
        self.press("Cancel")
        wait_for(lambda: not [t for t in self.installer.message_box_texts() if busy in t],
                 timeout=10, what="the busy dialog to go")
        # Well before the 5 s CUPS's backends get: the laser on USB would be offered then.
        self.assertLess(time.monotonic() - pressed, 2.5)
        time.sleep(7)
        self.assertEqual(self.installer.message_box_texts(), [])
        self.assertNotIn("is set up as", log_of(self.installer))
        self.assertNotEqual(CUPS.run("lpstat", "-p", "Example-Laser-2100").returncode, 0)

    def test_two_drivers_for_one_printer_the_user_picks(self):
        with open(os.path.join(self.ppds, LASER), encoding="latin-1") as f:
            text = f.read()
        with open(os.path.join(self.ppds, "Example Laser 2100 PS3.ppd"), "w",
                  encoding="latin-1") as f:
            f.write(text.replace('"Example Laser 2100, 1.0"', '"Example Laser 2100 PS3, 1.0"'))
        self.start_window()
        text = self.question("choose one", timeout=60)
        self.assertIn('"Example Printworks Example Laser 2100"', text)
        self.press("Example Laser 2100 PS3, 1.0")
        wait_for(lambda: 'is set up as "Example-Laser-2100" with "Example Laser 2100 PS3, 1.0".'
                 in log_of(self.installer), timeout=30, what="the set-up line")
        self.assertEqual(keyword(queue_ppd("Example-Laser-2100"), "NickName"),
                         "Example Laser 2100 PS3, 1.0")


ALLOW_NOBODY = """polkit.addRule(function(action, subject) {
    if (action.id.indexOf("org.opensuse.cupspkhelper.mechanism.") == 0 && subject.user == "nobody")
        return polkit.Result.YES;
});
"""
DENY_ALL = """polkit.addRule(function(action, subject) {
    if (action.id.indexOf("org.opensuse.cupspkhelper.mechanism.") == 0)
        return polkit.Result.NO;
});
"""
# pkexec's own action, for the copying helper the command line starts as a normal user.
ALLOW_NOBODY_TO_COPY = """polkit.addRule(function(action, subject) {
    if (action.id == "org.freedesktop.policykit.exec" && subject.user == "nobody")
        return polkit.Result.YES;
});
"""


class PkHelperRoadTest(CupsCase):
    """A normal user's road: the same requests through the real cups-pk-helper, started on
    demand by a private system bus, with Debian's polkitd answering by a rule."""

    def setUp(self):
        reason = private_system_bus.cannot_run()
        if not reason and not os.path.exists(PK_HELPER_SERVICE):
            reason = "cups-pk-helper is not installed (scripts/install-deps.sh installs it)"
        if reason:
            self.skipTest(reason)
        super().setUp()
        # Where the user who runs it can read and run it.
        self.road = os.path.join(self.folder, "printer_road")
        shutil.copy2(ARGS.road, self.road)
        os.chmod(self.folder, 0o755)

    def as_nobody(self, bus, *args):
        env = dict(bus.env, CUPS_SERVER=CUPS.socket, HOME="/nonexistent")
        result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                 self.road, *args], env=env, capture_output=True, text=True,
                                timeout=120)
        return result.stdout.strip()

    def test_a_normal_user_moves_a_queue_lists_devices_and_adds_a_queue(self):
        self.make_queues()
        self.replace_laser()
        self.assertEqual(self.json_of("--install")[0], 0)
        with private_system_bus.PrivateSystemBus(ALLOW_NOBODY) as bus:
            self.assertEqual(self.as_nobody(bus, "rights"), "cups-pk-helper")
            # polkit allows it already: the window looks without asking first.
            self.assertEqual(self.as_nobody(bus, "password"), "does not ask")
            self.assertEqual(self.as_nobody(bus, "move", "Office", LASER), "ok")
            devices = self.as_nobody(bus, "devices").splitlines()
            self.assertIn(LASER_URI + " MFG:Example Printworks;MDL:Example Laser 2100;"
                          "CMD:POSTSCRIPT;", devices)
            self.assertEqual(self.as_nobody(bus, "add", "Desk", LASER_URI, LASER), "ok")
            self.assertEqual(self.as_nobody(bus, "add", "Office", LASER_URI, COLORJET),
                             'a printer named "Office" is already set up')
            # A queue gone since it was listed fails, and is not made anew.
            CUPS.run("lpadmin", "-x", "Studio", check=True)
            self.assertEqual(self.as_nobody(bus, "move", "Studio", COLORJET),
                             "the printer no longer exists")
        self.assertNotEqual(CUPS.run("lpstat", "-p", "Studio").returncode, 0)
        self.assertEqual(keyword(queue_ppd("Office"), "NickName"), "Example Laser 2100, 2.0")
        self.assertEqual(keyword(queue_ppd("Office"), "DefaultPageSize"), "A4")
        state = CUPS.run("lpstat", "-p", "Desk", "-v", "Desk", "-a", "Desk", check=True).stdout
        self.assertIn("device for Desk: " + LASER_URI, state)
        self.assertIn("enabled", state)
        self.assertIn("accepting requests", state)

    def test_under_the_packages_own_policy_listing_devices_asks_for_a_password(self):
        # No rule of ours: cups-pk-helper's policy asks for an administrator's password,
        # so the window asks the person before it lists.
        with private_system_bus.PrivateSystemBus("") as bus:
            self.assertEqual(self.as_nobody(bus, "password"), "asks")

    def test_a_refused_authorization_changes_nothing(self):
        self.make_queues()
        self.replace_laser()
        self.assertEqual(self.json_of("--install")[0], 0)
        before = self.contents("Office")
        with private_system_bus.PrivateSystemBus(DENY_ALL) as bus:
            said = self.as_nobody(bus, "move", "Office", LASER)
        self.assertNotEqual(said, "ok")
        self.assertTrue(said, "no reason given")
        print("refused: %r" % said, file=sys.stderr)
        self.assertEqual(self.contents("Office"), before)

    def system_socket_at_its_place(self, bus):
        """pkexec, being setuid, reads no bus address from the environment: where the
        machine has no system bus, the private one's socket goes where the bus's would be,
        in this namespace only."""
        if os.path.exists(private_system_bus.SYSTEM_SOCKET):
            return
        folder = os.path.dirname(private_system_bus.SYSTEM_SOCKET)
        private_cups.mount("-t", "tmpfs", "-o", "mode=0755", "private-system-bus", folder)
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
        os.symlink(bus.address.split("path=", 1)[1].split(",")[0],
                   private_system_bus.SYSTEM_SOCKET)

    def test_the_command_line_as_a_normal_user_gives_the_command_and_counts_the_queue_failed(self):
        self.make_queues()
        self.replace_laser()
        before = self.contents("Office", "Studio")
        # The copying helper beside the program, which pkexec starts as root.
        shutil.copy2(os.path.join(os.path.dirname(ARGS.binary), "ppd-installer-helper"),
                     self.folder)
        with private_system_bus.PrivateSystemBus(ALLOW_NOBODY_TO_COPY) as bus:
            self.system_socket_at_its_place(bus)
            env = dict(bus.env, CUPS_SERVER=CUPS.socket, HOME="/nonexistent")
            result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup",
                                     "--clear-groups", self.cli, "--install",
                                     "--update-printers", "--json"],
                                    env=env, capture_output=True, text=True, timeout=120)
        print("as nobody (exit %d): %s %s" % (result.returncode, result.stdout, result.stderr),
              file=sys.stderr)
        out = json.loads(result.stdout)
        # The install is done; the queue it could not move makes the run a failure.
        self.assertEqual((result.returncode, out["replaced"]), (1, [LASER]))
        self.assertEqual(len(out["printers"]), 1, out)
        printer = out["printers"][0]
        self.assertEqual((printer["name"], printer["driver"], printer["result"]),
                         ("Office", "Example Laser 2100, 2.0", "failed"))
        self.assertIn("lpadmin -p Office -m 'Example Laser 2100.ppd'", printer["reason"])
        self.assertEqual(self.contents("Office", "Studio"), before)

    def test_without_the_service_the_road_is_the_command(self):
        env = dict(CUPS.env, DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/bus")
        result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                 self.road, "rights"], env=env, capture_output=True, text=True,
                                timeout=60)
        self.assertTrue(result.stdout.startswith("manual there is no system bus"), result.stdout)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--road", help="tests/printers' printer_road")
    ARGS, rest = parser.parse_known_args()

    def use(cups, desktop):
        global CUPS, DESKTOP
        CUPS, DESKTOP = cups, desktop
    return private_cups.run_tests_with_display(DISPLAYS, [sys.argv[0]] + rest, use,
                                               backends={"testusb": BACKEND})


if __name__ == "__main__":
    sys.exit(main())
