"""What every peer check against the test server program needs: a fresh tmpfs (mounted as root and
always unmounted), the test server started on a port the kernel picks over shares in it, the
loopback capture, and smbclient, smbtorture and impacket run with bounded time.

A check adds this folder to sys.path and imports it:
    with served_share(program, shares=['Work']) as served:
        out = smbclient(served.port, 'put a b', '-m', 'SMB3_11')
"""
import contextlib
import os
import re
import resource
import signal
import socket
import subprocess
import tempfile
import threading
import time

USER = 'bench'
PASSWORD = 'pelk-pass'


@contextlib.contextmanager
def tmpfs(size):
    """A fresh tmpfs of `size` (mount's size= value, e.g. '3g'), unmounted and removed on every exit."""
    point = tempfile.mkdtemp(prefix='smb-peer-')
    try:
        subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=%s,mode=0755' % size, 'tmpfs', point],
                       check=True, capture_output=True, timeout=30)
    except BaseException:
        os.rmdir(point)
        raise
    try:
        yield point
    finally:
        if subprocess.run(['umount', point], capture_output=True, timeout=60).returncode != 0:
            subprocess.run(['umount', '-l', point], capture_output=True, timeout=60)
        os.rmdir(point)


class Server:
    """One test server on a port the kernel picks; its log kept for the checks."""

    def __init__(self, program, args, descriptors=None):
        self.log = tempfile.TemporaryFile(mode='w+')

        def limited():
            if descriptors is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))

        self.proc = subprocess.Popen([program, '--port', '0'] + list(args),
                                     stdout=subprocess.PIPE, stderr=self.log, text=True, preexec_fn=limited)
        line = self.proc.stdout.readline()
        found = re.match(r'listening 127\.0\.0\.1:(\d+)', line)
        if not found:
            self.stop()
            raise RuntimeError('test server did not start: %r\n%s' % (line, self.log_text()))
        self.port = int(found.group(1))

    def log_text(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


class ServedShare:
    """The running server over its shares: `.port`, `.share_dir(name)`, `.log_text()`; `.scratch` is
    a folder on the same tmpfs outside every share, for a check's source files."""

    def __init__(self, root, names, server):
        self.root = root
        self.names = names
        self.server = server
        self.port = server.port
        self.scratch = os.path.join(root, '.scratch')

    def share_dir(self, name):
        return os.path.join(self.root, name)

    def log_text(self):
        return self.server.log_text()


@contextlib.contextmanager
def served_share(program, shares=('Work',), user=USER, password=PASSWORD, extra_args=(), size='256m',
                 capture=None, descriptors=None):
    """The test server over a fresh tmpfs of `size`, one folder per share. A share is 'NAME' or
    'NAME,OPTIONS' as --share takes them (ro, streams, copy, by-id). With `capture` the server's port
    is added to what the capture decodes; with `descriptors` the server may hold that many at most."""
    with tmpfs(size) as root:
        names = []
        args = []
        for share in shares:
            name, _, options = share.partition(',')
            os.mkdir(os.path.join(root, name))
            names.append(name)
            args += ['--share', '%s=%s%s' % (name, os.path.join(root, name), ',' + options if options else '')]
        os.mkdir(os.path.join(root, '.scratch'))
        if user is not None:
            args += ['--user', user, '--password', password]
        if '--log' not in extra_args:
            args += ['--log', 'info']
        server = Server(program, args + list(extra_args), descriptors)
        try:
            if capture is not None:
                capture.ports.append(server.port)
            yield ServedShare(root, names, server)
        finally:
            server.stop()


class Capture:
    """tshark on the loopback interface; `.running` is False where it cannot capture."""

    def __init__(self, path):
        self.path = path
        self.ports = []
        self.proc = subprocess.Popen(['tshark', '-q', '-i', 'lo', '-f', 'tcp', '-w', path],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # "Capturing on" comes before packets are taken; "Capture started" once they are.
        for line in self.proc.stderr:
            if 'Capture started' in line:
                # Its later lines go on being read, so a full pipe never stalls the capture.
                threading.Thread(target=self.proc.stderr.read, daemon=True).start()
                return
        self.proc.wait()
        self.proc = None

    @property
    def running(self):
        return self.proc is not None

    def stop(self):
        if self.proc is None:
            return False
        self.wait_for_marker()
        self.proc.send_signal(signal.SIGINT)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        return True

    def wait_for_marker(self):
        """The capture takes packets in order but writes them late, and an interrupted one drops what it
        has not written: a connection of our own is made and the file read until it holds it. The wait
        is bounded by what the capture does, not by a clock: a busy machine writes late, and the test's
        own time limit is the bound."""
        with socket.socket() as listener:
            listener.bind(('127.0.0.1', 0))
            listener.listen(1)
            port = listener.getsockname()[1]
            socket.create_connection(('127.0.0.1', port), timeout=60).close()
        while self.proc.poll() is None:
            run = subprocess.run(['tshark', '-r', self.path, '-Y', 'tcp.port==%d' % port],
                                 capture_output=True, text=True)
            if run.stdout.strip():
                return
            time.sleep(0.2)
        print('the capture ended before it took its marker; it may miss the last frames')

    def server_frames(self, condition):
        """The summary lines of the frames the servers sent that match the display filter."""
        decode = []
        for port in self.ports:
            decode += ['-d', 'tcp.port==%d,nbss' % port]
        sent = ' || '.join('tcp.srcport==%d' % p for p in self.ports)
        run = subprocess.run(['tshark', '-r', self.path] + decode + ['-Y', '(%s) && (%s)' % (sent, condition)],
                             capture_output=True, text=True, timeout=300)
        return [line for line in run.stdout.splitlines() if line.strip()]


def client_env():
    """smbclient and smbtorture keep per-user state under HOME; give them a throwaway one."""
    return dict(os.environ, HOME=tempfile.gettempdir())


def smbclient(port, commands, *args, share='Work', timeout=60):
    """smbclient's output (stdout then stderr) and exit status for `commands` run on //127.0.0.1/share;
    raises subprocess.TimeoutExpired past `timeout` seconds."""
    run = subprocess.run(['smbclient', '//127.0.0.1/' + share, '-p', str(port), '-c', commands] + list(args),
                         capture_output=True, text=True, timeout=timeout, env=client_env())
    return run.stdout + run.stderr, run.returncode


def credentials(user=USER, password=PASSWORD):
    return ['-U', '%s%%%s' % (user, password)]


def smbtorture(port, suite, dialect, signing, extra=(), share='Work', timeout=300):
    """smbtorture's output and whether `suite` passed, on `dialect` (its -m value) with signing
    'sign' or 'plain'."""
    args = ['smbtorture', '//127.0.0.1/' + share, '-p', str(port)] + credentials() + ['-m', dialect]
    if signing == 'sign':
        args.append('--client-protection=sign')
    elif signing != 'plain':
        raise ValueError('signing is sign or plain, not %r' % signing)
    run = subprocess.run(args + list(extra) + [suite], capture_output=True, text=True, timeout=timeout,
                         env=client_env())
    out = run.stdout + run.stderr
    return out, run.returncode == 0 and re.search(r'^(failure|error): ', out, re.M) is None


@contextlib.contextmanager
def within(seconds, what):
    """Bounds an in-process peer call (impacket): TimeoutError once `seconds` pass."""
    def expired(signum, frame):
        raise TimeoutError('%s took longer than %d s' % (what, seconds))
    previous = signal.signal(signal.SIGALRM, expired)
    signal.alarm(seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


def sign_with_fast_cmac():
    """impacket computes AES-CMAC in Python, about 2 s a MiB: too slow to sign a 1 GiB put. The same
    function from the cryptography package takes its place, once it gives the same signatures."""
    import impacket.crypto
    if getattr(impacket.crypto.AES_CMAC, 'fast', False):
        return
    from cryptography.hazmat.primitives import cmac
    from cryptography.hazmat.primitives.ciphers import algorithms

    def fast(key, message, length):
        mac = cmac.CMAC(algorithms.AES(bytes(key)))
        mac.update(bytes(message[:length]))
        return mac.finalize()
    fast.fast = True
    for length in (0, 1, 16, 17, 200):
        key, message = os.urandom(16), os.urandom(length)
        if fast(key, message, length) != impacket.crypto.AES_CMAC(key, message, length):
            raise RuntimeError('the fast AES-CMAC differs from impacket\'s at length %d' % length)
    impacket.crypto.AES_CMAC = fast


def impacket_connection(port, dialect, require_signing=False, timeout=10):
    """An impacket connection on `dialect` (one of impacket.smb3structs' SMB2_DIALECT_*), not logged on;
    with `require_signing` it demands a signed session."""
    from impacket.smbconnection import SMBConnection
    sign_with_fast_cmac()
    conn = SMBConnection('127.0.0.1', '127.0.0.1', sess_port=port, preferredDialect=dialect, timeout=timeout)
    if require_signing:
        conn._SMBConnection._Connection['RequireSigning'] = True
    return conn


def signing_activated(conn):
    return bool(conn._SMBConnection._Session['SigningActivated'])


class Expectations:
    """Collects failed expectations so a check reports all of them, then exits 1 if any failed."""

    def __init__(self):
        self.failures = []

    def __call__(self, what, ok, detail=''):
        if not ok:
            self.failures.append('%s%s' % (what, (': ' + detail) if detail else ''))
        return ok

    def finish(self, group):
        for f in self.failures:
            print('FAIL', f)
        print('%s: %s' % (group, 'ok' if not self.failures else '%d failed' % len(self.failures)))
        raise SystemExit(1 if self.failures else 0)
