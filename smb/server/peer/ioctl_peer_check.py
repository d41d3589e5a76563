"""IOCTL against independent clients: smbclient checks the negotiation over IOCTL after its tree
connect on 2.x and 3.0.x and must carry on (a put lands byte-exact on every dialect, plain and
signing); the loopback capture shows the server answered that check where smbclient sends it
(3.0.2 signing, and an SMB1 opening settled on 2.0.2); smbtorture's resume-key case passes on a
share that copies on its side.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <case-group>."""
import hashlib
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testing', 'peer'))
from smb_peer import Capture, Expectations, credentials, served_share, smbclient, smbtorture  # noqa: E402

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


def resume_key_cases(program, work):
    for dialect in ('SMB2_10', 'SMB3_11'):
        with served_share(program, shares=['Work,copy']) as served:
            out, passed = smbtorture(served.port, 'smb2.ioctl.req_resume_key', dialect, 'sign', timeout=120)
            expect('smb2.ioctl.req_resume_key %s sign passes' % dialect, passed, out.strip()[-2000:])


def main():
    program, group = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        {'validate': validate_cases, 'resume_key': resume_key_cases}[group](program, work)
    expect.finish(group)


if __name__ == '__main__':
    main()
