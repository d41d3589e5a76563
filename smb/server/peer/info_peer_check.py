"""Changes to files and folders made by independent clients against the test server program, checked
in the share's own folder: smbclient makes, renames and removes on every dialect, plain and signed;
times it sets read back through impacket, and times impacket sends as "leave alone" change nothing.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <case-group>."""
import datetime
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'testing', 'peer'))
from smb_peer import (PASSWORD, USER, Expectations, credentials, impacket_connection, served_share,  # noqa: E402
                      smbclient, within)

expect = Expectations()
PROTOCOLS = ('SMB2_02', 'SMB2_10', 'SMB3_00', 'SMB3_02', 'SMB3_11')


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


def tree(folder):
    """Every path under the folder, relative, folders ending in '/'."""
    found = []
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder)
        found += [os.path.normpath(os.path.join(rel, d)) + '/' for d in dirs]
        found += [os.path.normpath(os.path.join(rel, f)) for f in files]
    return sorted(found)


def namespace_cases(program):
    """One server, one folder per dialect and signing, each changed by one smbclient run."""
    with served_share(program) as served:
        share = served.share_dir('Work')
        for protocol in PROTOCOLS:
            for signing in ('plain', 'sign'):
                what = 'smbclient %s %s' % (protocol, signing)
                top = '%s-%s' % (protocol, signing)
                base = os.path.join(share, top)
                write(os.path.join(base, 'src.txt'), 'hello')
                write(os.path.join(base, 'gone.txt'), 'x')
                write(os.path.join(base, 'clash.txt'), 'old')
                write(os.path.join(base, 'other.txt'), 'other')
                extra = ['--client-protection=sign'] if signing == 'sign' else []
                t = top + '\\'
                commands = '; '.join([
                    'mkdir %snew' % t,
                    'rename %ssrc.txt %snew\\moved.txt' % (t, t),
                    'rm %sgone.txt' % t,
                    'ls %s*' % t,
                ])
                out, status = smbclient(served.port, commands, '-m', protocol,
                                        '--option=client min protocol=' + protocol, *credentials(), *extra)
                expect(what + ' runs every command', status == 0 and 'NT_STATUS' not in out, out.strip())
                expect(what + ' leaves the tree as expected',
                       tree(base) == ['clash.txt', 'new/', 'new/moved.txt', 'other.txt'], repr(tree(base)))
                expect(what + ' moves the bytes with the name', read(os.path.join(base, 'new', 'moved.txt')) == 'hello')
                expect(what + ' lists what is there', all(n in out for n in ('new', 'clash.txt', 'other.txt')), out)

                # A rename onto an existing file: refused without replace, done with it.
                out, _ = smbclient(served.port, 'rename %sother.txt %sclash.txt' % (t, t), '-m', protocol,
                                   *credentials(), *extra)
                expect(what + ' rename onto a file without replace is a collision',
                       'NT_STATUS_OBJECT_NAME_COLLISION' in out and read(os.path.join(base, 'clash.txt')) == 'old',
                       out.strip())
                out, status = smbclient(served.port, 'rename %sother.txt %sclash.txt -f' % (t, t), '-m', protocol,
                                        *credentials(), *extra)
                expect(what + ' rename onto a file with replace replaces it',
                       status == 0 and read(os.path.join(base, 'clash.txt')) == 'other'
                       and not os.path.exists(os.path.join(base, 'other.txt')), out.strip())


def filetime(when):
    return int((when - datetime.datetime(1601, 1, 1)).total_seconds()) * 10000000


def basic_times(conn, tid, name):
    """Creation, last access, last write and change time of FileBasicInformation."""
    from impacket.smb3structs import FILE_READ_ATTRIBUTES
    fid = conn.openFile(tid, name, desiredAccess=FILE_READ_ATTRIBUTES)
    try:
        blob = conn._SMBConnection.queryInfo(tid, fid, infoType=1, fileInfoClass=4)
    finally:
        conn.closeFile(tid, fid)
    return struct.unpack('<4Q', blob[:32])


def set_basic_times(conn, tid, name, times):
    from impacket.smb3structs import FILE_WRITE_ATTRIBUTES
    fid = conn.openFile(tid, name, desiredAccess=FILE_WRITE_ATTRIBUTES)
    try:
        conn._SMBConnection.setInfo(tid, fid, inputBlob=struct.pack('<4QI4x', *times, 0), infoType=1,
                                    fileInfoClass=4)
    finally:
        conn.closeFile(tid, fid)


def times_cases(program):
    from impacket.smb3structs import SMB2_DIALECT_002, SMB2_DIALECT_21, SMB2_DIALECT_30
    accessed = datetime.datetime(2020, 1, 2, 3, 4, 6)
    written = datetime.datetime(2021, 1, 2, 3, 4, 5)
    with served_share(program) as served:
        share = served.share_dir('Work')
        for protocol, dialect in (('SMB2_02', SMB2_DIALECT_002), ('SMB2_10', SMB2_DIALECT_21),
                                  ('SMB3_00', SMB2_DIALECT_30)):
            name = 'times-%s.txt' % protocol
            write(os.path.join(share, name), 'hello')
            what = 'utimes on %s' % protocol
            out, status = smbclient(served.port, 'utimes %s -1 "%s" "%s" -1' % (
                name, accessed.strftime('%y:%m:%d-%H:%M:%S'), written.strftime('%y:%m:%d-%H:%M:%S')),
                '-m', protocol, *credentials())
            expect(what + ' succeeds', status == 0 and 'NT_STATUS' not in out, out.strip())
            with within(60, 'impacket on ' + protocol):
                conn = impacket_connection(served.port, dialect)
                conn.login(USER, PASSWORD, domain='WORKGROUP')
                tid = conn.connectTree('Work')
                got = basic_times(conn, tid, name)
                expect(what + ' reads back through impacket', got[1:3] == (filetime(accessed), filetime(written)),
                       repr(got))
                # 0, -1 and -2 each leave every time as it is.
                for sentinel in (0, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE):
                    set_basic_times(conn, tid, name, (sentinel,) * 4)
                    after = basic_times(conn, tid, name)
                    expect('%s: times of %#x leave the times' % (protocol, sentinel), after[1:3] == got[1:3],
                           repr(after))
                conn.logoff()


def main():
    program, group = sys.argv[1], sys.argv[2]
    {'namespace': namespace_cases, 'times': times_cases}[group](program)
    expect.finish(group)


if __name__ == '__main__':
    main()
