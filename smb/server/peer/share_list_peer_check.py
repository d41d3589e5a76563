"""impacket lists the shares of the test server through the share-list pipe of IPC$ (it binds and
asks with WRITE and reads the answer with READ) on 2.0.2, 2.1 and 3.0, unsigned and signed: a few
shares, and 80 shares of 30-character names, whose answer comes in several fragments. tshark must
dissect the pipe's answers and find nothing malformed in them.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server>"""
import os
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'testing', 'peer'))
from smb_peer import PASSWORD, USER, Capture, Expectations, impacket_connection, served_share, within  # noqa: E402


def listed(port, dialect, signed):
    """The share names impacket lists, and whether the session was signed."""
    conn = impacket_connection(port, dialect, require_signing=signed)
    try:
        with within(60, 'listShares'):
            conn.login(USER, PASSWORD)
            names = [s['shi1_netname'].rstrip('\0') for s in conn.listShares()]
            signing = bool(conn._SMBConnection._Session['SigningActivated'])
        return names, signing
    finally:
        conn.close()


def cases(program, expect, capture):
    from impacket.smb3structs import SMB2_DIALECT_002, SMB2_DIALECT_21, SMB2_DIALECT_30
    few = ['Work', 'Photos', 'Accounts 2026']
    many = ['share-%03d-%s' % (i, 'n' * 20) for i in range(80)]
    assert all(len(name) == 30 for name in many)
    for shares in (few, many):
        with served_share(program, shares=shares, size='16m', capture=capture) as served:
            for name, dialect in (('2.0.2', SMB2_DIALECT_002), ('2.1', SMB2_DIALECT_21), ('3.0', SMB2_DIALECT_30)):
                for signed in (False, True):
                    what = '%d shares on %s %s' % (len(shares), name, 'signed' if signed else 'unsigned')
                    try:
                        names, signing = listed(served.port, dialect, signed)
                    except Exception as e:  # one case failing must not hide the others
                        expect(what + ' lists', False, '%r\n--- server log ---\n%s' % (e, served.log_text()[-3000:]))
                        continue
                    expect(what + ' lists every share', sorted(names) == sorted(shares),
                           'got %d: %s' % (len(names), names[:5]))
                    expect(what + ' is signed as asked', signing == signed)
                    print(what + ': %d listed' % len(names), flush=True)


def main():
    program = sys.argv[1]
    expect = Expectations()
    with tempfile.TemporaryDirectory() as work:
        capture = Capture(os.path.join(work, 'share-list.pcap'))
        try:
            cases(program, expect, capture)
        finally:
            captured = capture.stop()
        if captured:
            expect('tshark dissects the pipe\'s answers', len(capture.server_frames('dcerpc.pkt_type == 2')) > 0)
            expect('tshark dissects the share list', len(capture.server_frames('srvsvc')) > 0)
            faults = capture.server_frames('_ws.malformed || _ws.expert.severity==error')
            expect('tshark finds nothing malformed in what the server sent', not faults, '\n'.join(faults[:20]))
        else:
            print('loopback capture not possible here; the tshark check did not run')
    expect.finish('share list')


if __name__ == '__main__':
    main()
