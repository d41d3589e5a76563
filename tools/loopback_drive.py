"""The pieces the kill campaigns over SMB share: a computer's home with one drive, its pelkos-daemon
and its pelkos-smb started as the login agents start them (each in a process group of its own, so
a SIGKILL takes all of it), smbclient on its share, and, for campaigns of two computers, a local
object store (moto_server) and the gateway stand-in. Everything is on loopback and under a work
folder the caller owns and removes.

Not thread-safe for one computer's starts and kills: one thread starts and kills; smbclient runs and
reads of the drive's files may come from any thread.
"""
import os
import re
import signal
import socket
import subprocess
import time
import urllib.request

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(HERE, "build", "release")
DAEMON = os.path.join(BIN, "daemon/service/serve/program/pelkos-daemon")
SMB = os.path.join(BIN, "smb/adapter/program/pelkos-smb")
CLIENT = os.path.join(BIN, "daemon/service/testing/pelk-daemon-client")
STANDIN = os.path.join(BIN, "tools/gateway-standin/gateway-standin")
# The name the share lists the drive's own icon under; no campaign puts it.
VOLUME_ICON = ".VolumeIcon.icns"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def kill(process):
    """SIGKILL to the process's whole group, and waits for it."""
    if process and process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def _wait_until(ready, process, within, what):
    until = time.monotonic() + within
    while not ready():
        if process.poll() is not None or time.monotonic() > until:
            raise SystemExit(what)
        time.sleep(0.05)


def start_store(work, program):
    """moto_server on a free port with the bucket "pelk"; answers (process, port)."""
    port = free_port()
    out = open(os.path.join(work, "moto.log"), "ab")
    store = subprocess.Popen(["moto_server", "-H", "127.0.0.1", "-p", str(port)], stdout=out, stderr=out,
                             start_new_session=True)

    def answers():
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            return False

    _wait_until(answers, store, 60, f"{program}: moto_server did not answer; see {work}/moto.log")
    # moto accepts any credential and an unsigned request.
    urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}/pelk", method="PUT"), timeout=30).read()
    return store, port


def start_standin(work, store_port, devices, program):
    """The gateway stand-in over the store, its drives of layout 2 shared by `devices` (each a
    device id, which the stand-in also takes as that device's token); answers (process, url)."""
    out_path = os.path.join(work, "standin.out")
    out = open(out_path, "wb")
    log = open(os.path.join(work, "standin.log"), "ab")
    standin = subprocess.Popen([STANDIN, os.path.join(work, "standin.sqlite"), f"127.0.0.1:{store_port}",
                                "--layout-2", *devices], stdout=out, stderr=log, start_new_session=True)

    def url():
        with open(out_path) as f:
            return f.readline().strip()

    _wait_until(lambda: url() != "", standin, 60, f"{program}: the stand-in did not start; see {work}/standin.log")
    return standin, url()


class Computer:
    """One home with the drive "work" at drives/work under `base`, its daemon and its SMB agent.

    `key` is the drive's key (32 bytes); `drive_id`, when given, the id of a drive another computer
    made, which this one joins; `environment` more variables for the daemon (the gateway's URL and
    the session it starts signed in with)."""

    def __init__(self, base, key, program, drive_id=None, environment=None):
        self.base, self.key, self.program = base, key, program
        self.home = os.path.join(base, "home")
        self.drives = os.path.join(base, "drives")
        self.root = os.path.join(self.drives, "work")
        self.support = os.path.join(self.home, ".local/share/pelkDrive")
        self.log = os.path.join(self.support, "adapter.log")
        self.auth = os.path.join(base, "smb.auth")
        self.port = free_port()
        self.environment = environment or {}
        self.daemon = self.smb = None
        self.share = None
        for d in (self.home, self.root):
            os.makedirs(d, mode=0o700, exist_ok=True)
        if drive_id:
            with open(os.path.join(self.root, "id"), "w") as f:
                f.write(drive_id + "\n")

    def env(self, **more):
        env = {"HOME": self.home, "PATH": "/usr/bin:/bin"}
        env.update(more)
        return env

    def drive_id(self):
        with open(os.path.join(self.root, "id")) as f:
            return f.read().strip()

    def drive_socket(self):
        # The daemon names a drive's socket by the last eight characters of its id.
        return os.path.join(self.support, "group", f"drive-{self.drive_id()[-8:]}.sock")

    def start_daemon(self, within=120):
        # The daemon seals a bare key into an envelope only the app could open again, so each start
        # opens the drive from the bare key anew.
        try:
            os.unlink(os.path.join(self.root, "key.envelope"))
        except FileNotFoundError:
            pass
        fd = os.open(os.path.join(self.root, "key"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, self.key)
        os.close(fd)
        out = open(os.path.join(self.base, "daemon.out"), "ab")
        self.daemon = subprocess.Popen([DAEMON], env=self.env(PELKOS_DRIVES_DIR=self.drives, **self.environment),
                                       stdout=out, stderr=out, start_new_session=True)
        subprocess.run([CLIENT, "wait-serving", self.root, str(within)], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL)

    def ready_lines(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().count(f"pelkDrive share: localhost:{self.port}/")
        except FileNotFoundError:
            return 0

    def start_smb(self):
        before = self.ready_lines()
        out = open(os.path.join(self.base, "smb.out"), "ab")
        self.smb = subprocess.Popen([SMB], env=self.env(PELK_SMB_PORT=str(self.port)), stdout=out, stderr=out,
                                    start_new_session=True)
        _wait_until(lambda: self.ready_lines() > before, self.smb, 120,
                    f"{self.program}: pelkos-smb did not serve; see {self.log}")
        fields = open(os.path.join(self.support, "smb-shares"), "rb").read().split(b"\0")
        self.share = dict(zip(fields[0::2], fields[1::2]))[self.drive_id().encode()].decode()
        password = open(os.path.join(self.support, "group/smb/pass")).read().strip()
        # The password goes to smbclient in a private file, never on a command line.
        fd = os.open(self.auth, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, f"username = bench\npassword = {password}\n".encode())
        os.close(fd)

    def smbclient_command(self, commands):
        return ["smbclient", f"//127.0.0.1/{self.share}", "-p", str(self.port), "-m", "SMB3", "-A", self.auth,
                "-c", commands]

    def smbclient(self, commands, timeout=600, cwd=None):
        return subprocess.run(self.smbclient_command(commands), cwd=cwd or self.base, capture_output=True, text=True,
                              errors="replace", timeout=timeout)

    @staticmethod
    def put_done(returncode, said):
        """Whether smbclient reported a put done: the client was told the save is made."""
        return returncode == 0 and "putting file" in said and "NT_STATUS" not in said

    def stop(self):
        kill(self.smb)
        kill(self.daemon)

    def landings_settled(self):
        try:
            rows = open(os.path.join(self.support, "landings"), errors="replace").read().splitlines()
        except FileNotFoundError:
            rows = []
        # Rows of copies kept for the person stay: they are settled.
        return all(len(r.split("\t")) == 7 and r.split("\t")[4] in ("kept", "unlanded") for r in rows)

    def settled(self, within):
        until = time.monotonic() + within
        while time.monotonic() < until:
            if self.landings_settled():
                return True
            time.sleep(0.2)
        return False

    def listing(self):
        """The share's top folder, name -> [sizes] (a name twice would list twice); None when the
        share did not list."""
        said = self.smbclient("ls")
        if said.returncode != 0:
            return None
        found = {}
        for line in said.stdout.splitlines():
            m = re.match(r"^  (.+?)\s+([A-Z]*)\s+(\d+)\s+\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}$", line)
            if m and m.group(1) not in (".", ".."):
                found.setdefault(m.group(1), []).append(int(m.group(3)))
        return found

    def versions(self, name):
        """The sizes of a top-level file's generations through the daemon (operation 33), current
        first, as (size, current) pairs; None when the daemon has no such file or did not answer."""
        path = ("/" + name).encode()
        body = (50).to_bytes(8, "big") + len(path).to_bytes(2, "big") + path
        said = subprocess.run([CLIENT, self.drive_socket(), "33", body.hex()], env=self.env(), capture_output=True,
                              text=True, timeout=60)
        frames = [line.split() for line in said.stdout.splitlines()[1:]]
        if said.returncode != 0 or not frames or frames[-1][0] != "80" or len(frames[-1]) < 2:
            return None
        reply = bytes.fromhex(frames[-1][1])
        count, at, found = int.from_bytes(reply[9:13], "big"), 13, []
        for _ in range(count):
            size, current = int.from_bytes(reply[at + 8:at + 16], "big"), reply[at + 40]
            actor = int.from_bytes(reply[at + 41:at + 43], "big")
            found.append((size, current == 1))
            at += 43 + actor
        return found

    def scratch_problems(self):
        problems = []
        for folder, _, files in os.walk(os.path.join(self.support, "stage")):
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith((".landing", ".land", ".clone")):
                    problems.append(f"{path} left after landings settled")
                elif (name.endswith(".part") and os.path.basename(folder) == "recovery" and
                      not os.path.exists(path[:-5] + ".txt")):
                    problems.append(f"{path} parked without its note")
        return problems
