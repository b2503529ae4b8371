#!/usr/bin/env python3
"""A CUPS scheduler of our own, in a mount namespace of our own, so that tests can install
PPDs where CUPS reads them and ask CUPS what it makes of them, without touching the
machine's CUPS.

Inside the namespace the model folder, the spool, cache and log folders are empty tmpfs,
/etc/cups is a private copy whose scheduler listens only on a socket of its own, and
/run/cups (when the machine has one) is hidden. Everything goes when the namespace ends.

By hand, as root:

    tests/e2e/private_cups.py [COMMAND [ARGS...]]

starts the private cupsd and runs COMMAND (a shell when none is given) beside it, with
CUPS_SERVER pointing at it; lpinfo, lpadmin and lpstat then talk to it, and whatever
COMMAND puts in /usr/share/cups/model is what CUPS offers.

In a test: call reexec_in_namespace() first thing (it re-runs the script inside
`unshare --mount`, or returns a reason why it cannot), then use PrivateCups as a context
manager.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

MODEL_FOLDER = "/usr/share/cups/model"
CONFIG_FOLDER = "/etc/cups"
# Emptied for the private scheduler, in this order.
SCRATCH_FOLDERS = ("/var/spool/cups", "/var/cache/cups", "/var/log/cups")
MACHINE_RUN_FOLDER = "/run/cups"
BACKEND_FOLDER = "/usr/lib/cups/backend"
# Backends that look for printers on the network for seconds each time CUPS is asked which
# printers it can reach; the tests' printers are their own.
SEARCHING_BACKENDS = ("dnssd", "driverless", "driverless-fax", "mdns", "snmp")

# Set in the environment of the copy re-run inside the namespace.
NAMESPACE_MARK = "PPD_PRIVATE_CUPS_NAMESPACE"

# Scheduler configuration files that hold no secrets, no queues and no state: the local
# file-type and filter rules. cupsd.conf, cups-files.conf and client.conf are written anew.
COPIED_CONFIG_SUFFIXES = (".convs", ".types")

CUPSD_CONF = """\
# The private scheduler of the tests: one local socket, nothing on the network.
LogLevel info
Listen {socket}
Browsing No
WebInterface No
DefaultAuthType Basic
<Location />
  Order allow,deny
</Location>
<Location /admin>
  Order allow,deny
</Location>
<Policy default>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices CUPS-Get-PPDs Pause-Printer Resume-Printer CUPS-Accept-Jobs CUPS-Reject-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""

CUPS_FILES_CONF = """\
SystemGroup root lpadmin
PeerCred on
StateDir {state}
AccessLog /var/log/cups/access_log
ErrorLog /var/log/cups/error_log
PageLog /var/log/cups/page_log
"""


def tool(name):
    """The path of a CUPS tool, or None; the admin tools live in sbin."""
    return shutil.which(name, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")


def cannot_run():
    """Why the private scheduler cannot run here, or None."""
    if os.geteuid() != 0:
        return "needs root (mounts in a namespace of its own, and cupsd)"
    for name in ("cupsd", "lpinfo", "lpadmin", "lpstat", "unshare", "mount"):
        if not tool(name):
            return "%s is not installed (scripts/install-deps.sh installs cups)" % name
    for folder in (MODEL_FOLDER, CONFIG_FOLDER) + SCRATCH_FOLDERS:
        if not os.path.isdir(folder):
            return "%s does not exist: CUPS is not installed as Debian installs it" % folder
    return None


def in_own_namespace():
    """True when this process's mounts are not its parent's (nor the first process's, where
    that can be read)."""
    try:
        mine = os.readlink("/proc/self/ns/mnt")
        if mine == os.readlink("/proc/%d/ns/mnt" % os.getppid()):
            return False
    except OSError:
        return False
    try:
        return mine != os.readlink("/proc/1/ns/mnt")
    except OSError:
        return True


def reexec_in_namespace():
    """Re-runs this script in a mount namespace of its own; returns only with a reason why
    it cannot, or (inside the namespace) with None."""
    if os.environ.pop(NAMESPACE_MARK, None):
        return None if in_own_namespace() else "the mount namespace was not made"
    reason = cannot_run()
    if reason:
        return reason
    probe = subprocess.run([tool("unshare"), "--mount", "--propagation", "private", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return "no mount namespace here: " + probe.stderr.strip()
    # unshare execs the script in place, so its parent stays ours: outside the namespace.
    os.environ[NAMESPACE_MARK] = "1"
    os.execv(tool("unshare"), ["unshare", "--mount", "--propagation", "private", "--",
                               sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]])


class CannotMount(RuntimeError):
    """The namespace does not allow the mounts (a container without the right to mount)."""


def mount(*args):
    result = subprocess.run(["mount", *args], capture_output=True, text=True)
    if result.returncode != 0:
        raise CannotMount("mount %s: %s" % (" ".join(args), result.stderr.strip()))


class PrivateCups:
    """cupsd -f on a private configuration, in the mount namespace this process is in.

    Attributes once entered: socket (the scheduler's only listener), env (an environment
    whose CUPS clients talk to it), config (the private copy bound over /etc/cups, as seen
    from outside it) and log()."""

    def __init__(self, start_timeout=30.0, backends=None):
        self.start_timeout = start_timeout
        # Extra backends by name: the text of an executable that lists its devices.
        self.backends = backends or {}
        self.mounts = []
        self.process = None
        self.root = None

    def __enter__(self):
        if not in_own_namespace():
            # Mounting over the machine's folders would hide its CUPS from everyone.
            raise RuntimeError("PrivateCups runs only in a mount namespace of its own")
        try:
            self._mount_everything()
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.process.stderr.close()
        for target in reversed(self.mounts):
            subprocess.run(["umount", "-l", target], capture_output=True)
        self.mounts = []
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def _mount(self, *args):
        mount(*args)
        self.mounts.append(args[-1])

    def _mount_everything(self):
        # Nothing mounted below may show outside, whatever the caller's unshare did.
        mount("--make-rprivate", "/")
        # The private state lives on a tmpfs too, so nothing of it reaches the disk. cupsd
        # starts its helpers as lp, so every folder on their way is open to others.
        self.root = tempfile.mkdtemp(prefix="private-cups-")
        self._mount("-t", "tmpfs", "-o", "mode=0755", "private-cups", self.root)
        self.config = os.path.join(self.root, "etc-cups")
        self.state = os.path.join(self.root, "run")
        self.socket = os.path.join(self.state, "cups.sock")
        os.mkdir(self.config, 0o755)
        os.mkdir(self.state, 0o755)
        for folder in ("ppd", "ssl"):
            os.mkdir(os.path.join(self.config, folder), 0o755)
        for name in sorted(os.listdir(CONFIG_FOLDER)):
            path = os.path.join(CONFIG_FOLDER, name)
            if name.endswith(COPIED_CONFIG_SUFFIXES) and os.path.isfile(path):
                shutil.copy2(path, os.path.join(self.config, name))
        self._write("cupsd.conf", CUPSD_CONF.format(socket=self.socket))
        self._write("cups-files.conf", CUPS_FILES_CONF.format(state=self.state))
        self._write("client.conf", "ServerName %s\n" % self.socket)

        self._mount("--bind", self.config, CONFIG_FOLDER)
        self._mount("-t", "tmpfs", "-o", "mode=0755", "private-cups-model", MODEL_FOLDER)
        for folder in SCRATCH_FOLDERS:
            self._mount("-t", "tmpfs", "-o", "mode=0755", "private-cups-scratch", folder)
        os.mkdir("/var/spool/cups/tmp", 0o1777)
        self._mount_backends()
        if os.path.isdir(MACHINE_RUN_FOLDER):
            # Hides the machine's socket, so a client that misses our settings fails.
            self._mount("-t", "tmpfs", "-o", "mode=0755", "private-cups-run",
                        MACHINE_RUN_FOLDER)

    def _mount_backends(self):
        """The machine's backends but the searching ones, and the test's own, over the
        backend folder: cupsd runs what it finds there, as root when only root may run it."""
        if not os.path.isdir(BACKEND_FOLDER):
            return
        backends = os.path.join(self.root, "backend")
        os.mkdir(backends, 0o755)
        for name in sorted(os.listdir(BACKEND_FOLDER)):
            # Copies: a link would lead back into the folder mounted over.
            if name not in SEARCHING_BACKENDS:
                shutil.copy2(os.path.join(BACKEND_FOLDER, name), os.path.join(backends, name))
        for name, text in self.backends.items():
            self.add_backend(name, text, backends)
        self._mount("--bind", backends, BACKEND_FOLDER)

    def add_backend(self, name, text, folder=BACKEND_FOLDER):
        """Puts a backend in place; CUPS runs it from the next time it is asked which
        printers it can reach. Returns its path, for the caller to remove it again."""
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def _write(self, name, text):
        path = os.path.join(self.config, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o644)

    def _start(self):
        self.env = dict(os.environ)
        self.env["CUPS_SERVER"] = self.socket
        self.env.pop("CUPS_USER", None)
        self.process = subprocess.Popen([tool("cupsd"), "-f"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        env=self.env)
        deadline = time.monotonic() + self.start_timeout
        while True:
            if self.process.poll() is not None:
                said = self.process.stderr.read().decode("utf-8", "replace")
                raise RuntimeError("cupsd ended at start with status %d: %s\n%s" %
                                   (self.process.returncode, said, self.log()))
            if os.path.exists(self.socket) and self.run("lpstat", "-r").returncode == 0:
                return
            if time.monotonic() > deadline:
                raise RuntimeError("cupsd did not answer on %s\n%s" % (self.socket, self.log()))
            time.sleep(0.05)

    def run(self, name, *args, check=False):
        """Runs a CUPS client tool against the private scheduler."""
        result = subprocess.run([tool(name), *args], env=self.env, capture_output=True,
                                text=True, timeout=60)
        if check and result.returncode != 0:
            raise AssertionError("%s %s failed (%d): %s%s\n%s" % (
                name, " ".join(args), result.returncode, result.stdout, result.stderr,
                self.log()))
        return result

    def models(self):
        """What `lpinfo -l -m` offers: a list of dicts with name, make-and-model, ..."""
        out = self.run("lpinfo", "-l", "-m", check=True).stdout
        models = []
        for line in out.splitlines():
            if line.startswith("Model:"):
                key, _, value = line[len("Model:"):].strip().partition(" = ")
                models.append({key: value})
            elif models and " = " in line:
                key, _, value = line.strip().partition(" = ")
                models[-1][key] = value
        return models

    def log(self):
        """The scheduler's error log, for failure messages."""
        try:
            with open("/var/log/cups/error_log", errors="replace") as f:
                return "cupsd's error_log:\n" + f.read()
        except OSError as error:
            return "no error_log of cupsd: %s" % error


def run_tests_with_display(displays, argv, use, backends=None):
    """For a test script: re-runs it in a namespace of its own with a private cupsd (with
    the given extra backends) and an X display, the first free one among displays, calls
    use(cups, desktop), then runs unittest.main(argv). Returns the exit status, 77 when it
    cannot run here."""
    import unittest
    from harness import Desktop
    reason = reexec_in_namespace()
    if reason:
        print("SKIPPED: " + reason)
        return 77
    try:
        cups = PrivateCups(backends=backends)
        cups.__enter__()
    except CannotMount as error:
        # A scheduler that is there but does not start is a failure, not a reason to skip.
        print("SKIPPED: cannot mount the private folders here: %s" % error)
        return 77
    try:
        for display in displays:
            if os.path.exists("/tmp/.X%d-lock" % display):
                continue
            try:
                with Desktop(display) as desktop:
                    use(cups, desktop)
                    program = unittest.main(argv=argv, exit=False, verbosity=2)
                break
            except RuntimeError as error:
                if "Xvfb did not start" not in str(error):
                    raise
        else:
            print("SKIPPED: no free display among %d-%d" % (displays[0], displays[-1]))
            return 77
    finally:
        cups.__exit__(None, None, None)
    return 0 if program.result.wasSuccessful() else 1


def main():
    reason = reexec_in_namespace()
    if reason:
        print("private_cups: cannot start: " + reason, file=sys.stderr)
        return 77
    command = sys.argv[1:] or [os.environ.get("SHELL", "/bin/sh")]
    with PrivateCups() as cups:
        print("private cupsd listens on %s; its model folder is %s (empty); its /etc/cups "
              "is %s. It stops when %s ends." % (cups.socket, MODEL_FOLDER, cups.config,
                                                  command[0]), file=sys.stderr)
        return subprocess.call(command, env=cups.env)


if __name__ == "__main__":
    sys.exit(main())
