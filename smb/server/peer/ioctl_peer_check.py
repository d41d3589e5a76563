"""IOCTL against independent clients: smbclient checks the negotiation over IOCTL after its tree
connect on 2.x and 3.0.x and must carry on (a put lands byte-exact on every dialect, plain and
signing); the loopback capture shows the server answered that check where smbclient sends it
(3.0.2 signing, and an SMB1 opening settled on 2.0.2); smbclient -L lists every share, 80 of
30-character names among them, through pipe transactions on every dialect, plain and signing;
smbtorture's resume-key case passes on a share that copies on its side.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <case-group>."""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testing', 'peer'))
from smb_peer import (Capture, Expectations, client_env, credentials, served_share, smbclient,  # noqa: E402
                      smbtorture)

expect = Expectations()

# (what, smbclient options) for every dialect a client may check the negotiation on.
OPENINGS = [('SMB2_02', ['-m', 'SMB2_02', '--option=client min protocol=SMB2_02']),
            ('NT1 up to SMB2_02', ['-m', 'SMB2_02', '--option=client min protocol=NT1']),
            ('SMB2_10', ['-m', 'SMB2_10', '--option=client min protocol=SMB2_10']),
            ('SMB3_00', ['-m', 'SMB3_00', '--option=client min protocol=SMB3_00']),
            ('SMB3_02', ['-m', 'SMB3_02', '--option=client min protocol=SMB3_02'])]
SIGNINGS = [('plain', []), ('signing', ['--client-protection=sign'])]
# The openings smbclient is known to check the negotiation on (captures against smbd show it).
CHECKED = {('SMB3_02', 'signing'), ('NT1 up to SMB2_02', 'plain'), ('NT1 up to SMB2_02', 'signing')}
VALIDATE_ANSWERED = 'smb2.cmd==11 && smb2.ioctl.function==0x00140204 && smb2.nt_status==0 && smb2.flags.response==1'
TRANSCEIVE_ANSWERED = 'smb2.cmd==11 && smb2.ioctl.function==0x0011c017 && smb2.flags.response==1'
DIALECTS = ('SMB2_02', 'SMB2_10', 'SMB3_00', 'SMB3_02', 'SMB3_11')


def sha256_of(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def validate_cases(program, work):
    source = os.path.join(work, 'source')
    with open(source, 'wb') as f:
        f.write(os.urandom(300 * 1024))
    for (what, options) in OPENINGS:
        for (signing, extra) in SIGNINGS:
            name = 'smbclient %s %s' % (what, signing)
            capture = Capture(os.path.join(work, 'validate.pcap')) if (what, signing) in CHECKED else None
            try:
                with served_share(program, capture=capture) as served:
                    out, code = smbclient(served.port, 'put %s put.bin' % source, *options, *credentials(), *extra)
                    landed = os.path.join(served.share_dir('Work'), 'put.bin')
                    expect(name + ' puts', code == 0 and os.path.exists(landed), out.strip())
                    if os.path.exists(landed):
                        expect(name + ' lands the bytes as sent', sha256_of(landed) == sha256_of(source))
            finally:
                captured = capture.stop() if capture else False
            if captured:
                answered = capture.server_frames(VALIDATE_ANSWERED)
                expect(name + ' checks the negotiation and the server answers it', len(answered) >= 1,
                       '%d answers' % len(answered))
            elif capture:
                print('loopback capture not possible here; %s was not captured' % name)


def listed_shares(out):
    """The share names of smbclient -L's table."""
    return set(re.findall(r'^\t(\S+)\s+(?:Disk|IPC)\b', out, re.M))


def share_list_cases(program, work):
    shares = ['Work', 'Photos'] + [('long-share-name-%03d-' % i).ljust(30, 'x') for i in range(80)]
    capture = Capture(os.path.join(work, 'shares.pcap'))
    try:
        with served_share(program, shares=shares, capture=capture) as served:
            for dialect in DIALECTS:
                for (signing, extra) in SIGNINGS:
                    what = 'smbclient -L %s %s' % (dialect, signing)
                    try:
                        out, code = list_shares(served.port, dialect, extra)
                    except Exception as e:  # a hung smbclient is this case's failure
                        out, code = repr(e), None
                    listed = listed_shares(out)
                    expect(what + ' lists every share', listed >= set(shares),
                           'missing %s\n%s' % (sorted(set(shares) - listed)[:5], out[-2000:]))
    finally:
        captured = capture.stop()
    if captured:
        answered = capture.server_frames(TRANSCEIVE_ANSWERED)
        expect('every listing goes through pipe transactions', len(answered) >= len(DIALECTS) * len(SIGNINGS),
               '%d answers' % len(answered))
    else:
        print('loopback capture not possible here; the transactions were not counted')


def list_shares(port, dialect, extra):
    """smbclient -L's output and exit status on `dialect`."""
    run = subprocess.run(['smbclient', '-L', '//127.0.0.1', '-p', str(port), '-m', dialect,
                          '--option=client min protocol=' + dialect] + credentials() + list(extra),
                         capture_output=True, text=True, timeout=60, env=client_env())
    return run.stdout + run.stderr, run.returncode


def resume_key_cases(program, work):
    for dialect in ('SMB2_10', 'SMB3_11'):
        with served_share(program, shares=['Work,copy']) as served:
            out, passed = smbtorture(served.port, 'smb2.ioctl.req_resume_key', dialect, 'sign', timeout=120)
            expect('smb2.ioctl.req_resume_key %s sign passes' % dialect, passed, out.strip()[-2000:])


def main():
    program, group = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        {'validate': validate_cases, 'shares': share_list_cases, 'resume_key': resume_key_cases}[group](program, work)
    expect.finish(group)


if __name__ == '__main__':
    main()
