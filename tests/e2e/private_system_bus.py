"""A system bus of our own with Debian's polkitd on it, inside a mount namespace of our own
(private_cups.py makes one), so that a test can go through a system service that asks
polkit, such as cups-pk-helper, as a normal user, with a rule that answers for that user.

The bus takes the machine's own system-bus policy and service files (so cups-pk-helper is
started on demand, as root, as on a desktop), listens on a socket of its own bound over
/run/dbus/system_bus_socket, and starts services itself instead of through the setuid
launch helper. polkitd becomes its own user, as it does when the system starts it, and reads only our
rules.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

SYSTEM_CONF = "/usr/share/dbus-1/system.conf"
SYSTEM_SOCKET = "/run/dbus/system_bus_socket"
RULES_FOLDER = "/etc/polkit-1/rules.d"
POLKITD = "/usr/lib/polkit-1/polkitd"


def cannot_run():
    """Why the bus cannot be made here, or None."""
    for path in (SYSTEM_CONF, POLKITD, "/usr/bin/dbus-daemon", "/usr/bin/setpriv"):
        if not os.path.exists(path):
            return "%s is not installed" % path
    try:
        import pwd
        pwd.getpwnam("polkitd")
    except KeyError:
        return "there is no user polkitd"
    return None


class PrivateSystemBus:
    """Entered in a private mount namespace; rules is the JavaScript of a polkit rule."""

    def __init__(self, rules):
        self.rules = rules
        self.processes = []
        self.mounts = []
        self.root = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        from private_cups import mount
        self.root = tempfile.mkdtemp(prefix="private-bus-")
        os.chmod(self.root, 0o755)
        socket = os.path.join(self.root, "system_bus_socket")
        with open(SYSTEM_CONF) as f:
            conf = f.read()
        for element in ("user", "servicehelper", "pidfile"):
            conf = re.sub(r"<%s>[^<]*</%s>" % (element, element), "", conf)
        conf = conf.replace("<fork/>", "").replace("<syslog/>", "")
        conf = re.sub(r"<listen>[^<]*</listen>", "<listen>unix:path=%s</listen>" % socket, conf)
        conf = conf.replace("<includedir>system.d</includedir>",
                            "<includedir>/usr/share/dbus-1/system.d</includedir>")
        conf = re.sub(r"<include if_selinux_enabled[^>]*>[^<]*</include>", "", conf)
        config = os.path.join(self.root, "system.conf")
        with open(config, "w") as f:
            f.write(conf)

        rules = os.path.join(self.root, "rules.d")
        os.mkdir(rules, 0o755)
        with open(os.path.join(rules, "50-test.rules"), "w") as f:
            f.write(self.rules)
        os.chmod(os.path.join(rules, "50-test.rules"), 0o644)
        mount("--bind", rules, RULES_FOLDER)
        self.mounts.append(RULES_FOLDER)

        self.address = "unix:path=" + socket
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile"], env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self._wait(lambda: os.path.exists(socket), "the private system bus")
        # Over the machine's socket where there is one; the address in the environment
        # serves where there is none (nothing is made in the machine's /run).
        if os.path.exists(SYSTEM_SOCKET):
            mount("--bind", socket, SYSTEM_SOCKET)
            self.mounts.append(SYSTEM_SOCKET)
        # Started as root, polkitd becomes its own user by itself.
        self.processes.append(subprocess.Popen(
            [POLKITD, "--no-debug"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        self._wait(lambda: "org.freedesktop.PolicyKit1" in self.names(), "polkitd on the bus")
        self.env = env

    def names(self):
        result = subprocess.run(
            ["dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
            capture_output=True, text=True, timeout=10)
        return result.stdout

    def _wait(self, predicate, what, timeout=15.0):
        deadline = time.monotonic() + timeout
        while not predicate():
            for process in self.processes:
                if process.poll() is not None:
                    raise RuntimeError("%s: a process ended with %d" % (what, process.returncode))
            if time.monotonic() > deadline:
                raise RuntimeError("%s did not come up" % what)
            time.sleep(0.05)

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []
        for target in reversed(self.mounts):
            subprocess.run(["umount", "-l", target], capture_output=True)
        self.mounts = []
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
