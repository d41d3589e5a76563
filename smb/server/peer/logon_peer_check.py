"""Logons of two independent clients against the test server program: impacket logs on and off
per dialect, signed and unsigned; smbclient authenticates on every dialect, plain and signing,
connects the share and gets as far as listing it (QUERY_DIRECTORY, which this server does not
serve yet);
refused logons are refused.
The loopback traffic is captured, and tshark must find no malformed frame and no expert error in
what the server sent. Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <case-group>."""
import os
import re
import signal
import subprocess
import sys
import tempfile

USER = 'bench'
PASSWORD = 'pelk-pass'


PORTS = []


class Capture:
    """tshark on the loopback interface for the whole group; None where it cannot capture."""

    def __init__(self, path):
        self.path = path
        self.proc = subprocess.Popen(['tshark', '-i', 'lo', '-f', 'tcp', '-w', path],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for line in self.proc.stderr:
            if 'Capture started' in line or 'Capturing on' in line:
                return
        self.proc.wait()
        self.proc = None

    def stop(self):
        if self.proc is None:
            return False
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(timeout=10)
        return True

    def server_frames(self, condition):
        """The summary lines of the frames the servers sent that match the display filter."""
        decode = []
        for port in PORTS:
            decode += ['-d', 'tcp.port==%d,nbss' % port]
        sent = ' || '.join('tcp.srcport==%d' % p for p in PORTS)
        run = subprocess.run(['tshark', '-r', self.path] + decode + ['-Y', '(%s) && (%s)' % (sent, condition)],
                             capture_output=True, text=True, timeout=120)
        return [line for line in run.stdout.splitlines() if line.strip()]


class Server:
    """One test server on a port the kernel picks, its log kept for the checks."""

    def __init__(self, program, share_dir):
        self.log = tempfile.TemporaryFile(mode='w+')
        self.proc = subprocess.Popen(
            [program, '--port', '0', '--user', USER, '--password', PASSWORD, '--share', 'Work=' + share_dir,
             '--log', 'info'],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        found = re.match(r'listening 127\.0\.0\.1:(\d+)', line)
        if not found:
            self.stop()
            raise RuntimeError('test server did not start: %r' % line)
        self.port = int(found.group(1))
        PORTS.append(self.port)

    def log_text(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


failures = []


def expect(what, ok, detail=''):
    if not ok:
        failures.append('%s%s' % (what, (': ' + detail) if detail else ''))


def impacket_logon(port, dialect, password=PASSWORD, user=USER, require_signing=False, logoff=True):
    """The status of the logon (0 on success), of the logoff, and whether the session signed."""
    from impacket.smbconnection import SMBConnection, SessionError
    conn = SMBConnection('127.0.0.1', '127.0.0.1', sess_port=port, preferredDialect=dialect, timeout=10)
    if require_signing:
        conn._SMBConnection._Connection['RequireSigning'] = True
    try:
        conn.login(user, password)
    except SessionError as e:
        return e.getErrorCode(), None, False
    signing = bool(conn._SMBConnection._Session['SigningActivated'])
    if not logoff:
        return 0, None, signing
    try:
        conn.logoff()
    except SessionError as e:
        return 0, e.getErrorCode(), signing
    return 0, 0, signing


def impacket_cases(program, share_dir):
    from impacket.smb3structs import SMB2_DIALECT_002, SMB2_DIALECT_21, SMB2_DIALECT_30, SMB2_DIALECT_311
    logon_failure = 0xC000006D
    for dialect, name in ((SMB2_DIALECT_002, 'Smb202'), (SMB2_DIALECT_21, 'Smb210'), (SMB2_DIALECT_30, 'Smb300')):
        for signing in (False, True):
            what = 'impacket %s%s' % (name, ' RequireSigning' if signing else '')
            server = Server(program, share_dir)
            try:
                logon, logoff, signed = impacket_logon(server.port, dialect, require_signing=signing)
                expect(what + ' login', logon == 0, hex(logon))
                expect(what + ' logoff', logoff == 0, str(logoff))
                expect(what + ' signs exactly when required', signed == signing, str(signed))
                expect(what + ' dialect', 'NEGOTIATE complete dialect=' + name in server.log_text())
            finally:
                server.stop()
    # impacket signs 3.1.1 requests after login wrongly, so only the login is checked there.
    server = Server(program, share_dir)
    try:
        logon, _, _ = impacket_logon(server.port, SMB2_DIALECT_311, logoff=False)
        expect('impacket Smb311 login', logon == 0, hex(logon))
        for what, user, password in (('a wrong password', USER, 'pelk-past'), ('BENCH', 'BENCH', PASSWORD),
                                     ('anonymous', '', '')):
            logon, _, _ = impacket_logon(server.port, SMB2_DIALECT_30, password=password, user=user, logoff=False)
            expect('impacket %s gets LOGON_FAILURE' % what, logon == logon_failure, hex(logon))
    finally:
        server.stop()


def smbclient(port, *args):
    run = subprocess.run(['smbclient', '//127.0.0.1/Work', '-p', str(port), '-c', 'ls'] + list(args),
                         capture_output=True, text=True, timeout=30,
                         env=dict(os.environ, HOME=tempfile.gettempdir()))
    return run.stdout + run.stderr


def expect_listing_reached(what, out, server):
    """The tree connected and the listing went as far as the server serves: the CREATE of the share's
    root is answered, the QUERY_DIRECTORY after it is not (smbclient reports that as no such file)."""
    expect(what + ' connects the tree', re.search(r'INFO tree connect tree_id=\d+ share=Work granted=ReadWrite',
                                                  server.log_text()) is not None, server.log_text())
    expect(what + ' gets to the listing', re.search(r'NT_STATUS_(NOT_SUPPORTED|NO_SUCH_FILE) listing', out) is not None, out.strip())


def smbclient_cases(program, share_dir):
    credentials = ['-U', '%s%%%s' % (USER, PASSWORD)]
    for protocol, name in (('SMB2_02', 'Smb202'), ('SMB2_10', 'Smb210'), ('SMB3_00', 'Smb300'),
                           ('SMB3_02', 'Smb302'), ('SMB3_11', 'Smb311')):
        for extra in ([], ['--client-protection=sign']):
            what = 'smbclient %s%s' % (protocol, ' signing' if extra else '')
            server = Server(program, share_dir)
            try:
                out = smbclient(server.port, '-m', protocol, '--option=client min protocol=' + protocol,
                                *credentials, *extra)
                expect_listing_reached(what, out, server)
                expect(what + ' dialect', 'NEGOTIATE complete dialect=' + name in server.log_text())
                expect(what + ' session', 'session established' in server.log_text())
            finally:
                server.stop()
    server = Server(program, share_dir)
    try:
        out = smbclient(server.port, '-N')
        expect('smbclient -N gets LOGON_FAILURE', 'NT_STATUS_LOGON_FAILURE' in out, out.strip())
    finally:
        server.stop()
    # Opening with SMB1: up to SMB3 the wildcard answer leads to an SMB2 NEGOTIATE; up to 2.0.2 the
    # SMB1 answer settles the dialect and the client logs on at once.
    for protocol, chosen in (('SMB3', '0x02ff'), ('SMB2_02', '0x0202')):
        what = 'smbclient from NT1 up to %s' % protocol
        server = Server(program, share_dir)
        try:
            out = smbclient(server.port, '--option=client min protocol=NT1', '-m', protocol, *credentials)
            expect_listing_reached(what, out, server)
            expect(what + ' opens with SMB1', 'SMB1 multi-protocol -> SMB2 chosen=' + chosen in server.log_text())
            expect(what + ' session', 'session established' in server.log_text())
        finally:
            server.stop()


def main():
    program, group = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as share_dir:
        capture = Capture(os.path.join(share_dir, '..', os.path.basename(share_dir) + '.pcap'))
        try:
            {'impacket': impacket_cases, 'smbclient': smbclient_cases}[group](program, share_dir)
        finally:
            captured = capture.stop()
        if captured:
            expect('tshark dissects the server\'s SMB2 frames', len(capture.server_frames('smb2')) > 0)
            faults = capture.server_frames('_ws.malformed || _ws.expert.severity==error')
            expect('tshark finds nothing malformed in what the server sent', not faults, '\n'.join(faults))
            os.unlink(capture.path)
        else:
            print('loopback capture not possible here; the tshark check did not run')
    for f in failures:
        print('FAIL', f)
    print('%s: %s' % (group, 'ok' if not failures else '%d failed' % len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
