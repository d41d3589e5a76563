"""smbclient lists and removes folders on the test server program, over loopback.
ls: a folder of 20,000 entries shows every one of them on every dialect, plain and signed (the
signed runs' QUERY_DIRECTORY answers carry signatures in the capture, the plain runs' do not).
tree: rmdir removes an empty folder and leaves a full one; deltree removes a whole tree and nothing
beside it.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> ls|tree"""
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'testing', 'peer'))
from smb_peer import Capture, Expectations, credentials, served_share, smbclient  # noqa: E402

DIALECTS = ('SMB2_02', 'SMB2_10', 'SMB3_00', 'SMB3_02', 'SMB3_11')
SIGN = '--client-protection=sign'
ENTRIES = 20000
expect = Expectations()


def touch(path):
    os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))


def listed_names(out):
    """The names smbclient's ls printed, '.' and '..' aside."""
    names = set()
    for line in out.splitlines():
        # "  NAME   A   0  Wed Dec 16 ..." : the name is what precedes the attribute column.
        words = line.split()
        if len(words) >= 7 and line.startswith('  ') and words[0] not in ('.', '..'):
            names.add(words[0])
    return names


def signed_listings(capture, port):
    capture.ports = [port]
    return len(capture.server_frames('smb2.cmd == 14 && smb2.flags.signature == 1'))


def ls_cases(program):
    with tempfile.TemporaryDirectory() as spool:
        capture = Capture(os.path.join(spool, 'ls.pcap'))
        ports = {}
        for signing in (False, True):
            with served_share(program, capture=capture) as served:
                ports[signing] = served.port
                folder = served.share_dir('Work')
                wanted = {'entry-%05d' % i for i in range(ENTRIES)}
                for name in wanted:
                    touch(os.path.join(folder, name))
                for dialect in DIALECTS:
                    what = 'smbclient ls of %d entries on %s%s' % (ENTRIES, dialect, ' signed' if signing else '')
                    out, status = smbclient(served.port, 'ls', '-m', dialect, *credentials(),
                                            *([SIGN] if signing else []), timeout=120)
                    expect(what + ' succeeds', status == 0, out.strip()[-2000:])
                    missing = wanted - listed_names(out)
                    expect(what + ' shows them all', not missing, '%d missing, e.g. %s' % (len(missing), sorted(missing)[:3]))
        if capture.stop():
            expect('the signed runs\' listings are signed', signed_listings(capture, ports[True]) >= len(DIALECTS))
            expect('the plain runs\' listings are not', signed_listings(capture, ports[False]) == 0)


def tree_cases(program):
    for dialect, extra in (('SMB3_11', [SIGN]), ('SMB2_02', [])):
        what = 'smbclient on %s%s' % (dialect, ' signed' if extra else '')
        with served_share(program) as served:
            root = served.share_dir('Work')
            for i in range(3):
                for j in range(40):
                    os.makedirs(os.path.join(root, 'top', 'mid%d' % i, 'low'), exist_ok=True)
                    touch(os.path.join(root, 'top', 'mid%d' % i, 'f%02d' % j))
                    touch(os.path.join(root, 'top', 'mid%d' % i, 'low', 'g%02d' % j))
            os.makedirs(os.path.join(root, 'full'))
            touch(os.path.join(root, 'full', 'inner'))
            touch(os.path.join(root, 'topfile'))
            out, status = smbclient(served.port, 'mkdir empty; rmdir empty; rmdir full; deltree top', '-m', dialect,
                                    *credentials(), *extra, timeout=120)
            expect(what + ' rmdir of a full folder is refused', 'NT_STATUS_DIRECTORY_NOT_EMPTY' in out, out.strip())
            left = sorted(os.listdir(root))
            expect(what + ' leaves the tree as expected', left == ['full', 'topfile'], '%s\n%s' % (left, out.strip()))
            expect(what + ' keeps what the full folder held', os.listdir(os.path.join(root, 'full')) == ['inner'])


def main():
    program, group = sys.argv[1], sys.argv[2]
    {'ls': ls_cases, 'tree': tree_cases}[group](program)
    expect.finish('listing ' + group)


if __name__ == '__main__':
    main()
