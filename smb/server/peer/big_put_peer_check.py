"""A 1 GiB random file put onto the test server's share arrives byte-exact: the share's copy has the
source's sha256. smbclient puts on 2.0.2, 2.1, 3.0, 3.0.2 and 3.1.1, plain and signed (up to 3.0.2
it checks the negotiation over IOCTL first), and gets the file back with the same sha256; impacket's
putFile on 2.0.2, 2.1 and 3.0, unsigned and signed (impacket never checks the negotiation).
The file is made once, on the fixture's tmpfs beside the share, and every case reuses it.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server>."""
import hashlib
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testing', 'peer'))
from smb_peer import (Expectations, credentials, impacket_connection, served_share, signing_activated,  # noqa: E402
                      smbclient, within)

SIZE = 1 << 30
CHUNK = 8 << 20
# The source, the share's copy and room to spare; the copy is removed after each case.
TMPFS_SIZE = '2300m'


def make_source(path):
    """Writes SIZE random bytes to `path` and returns their sha256."""
    digest = hashlib.sha256()
    with open(path, 'wb') as f:
        for _ in range(SIZE // CHUNK):
            block = os.urandom(CHUNK)
            digest.update(block)
            f.write(block)
    return digest.hexdigest()


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, 'rb') as f:
        while block := f.read(CHUNK):
            digest.update(block)
    return digest.hexdigest()


def smbclient_put(served, source, name, protocol, signing):
    extra = ['--client-protection=sign'] if signing else []
    out, status = smbclient(served.port, 'put %s %s' % (source, name), '-m', protocol,
                            '--option=client min protocol=' + protocol, *credentials(), *extra, timeout=600)
    return status == 0, out.strip()[-2000:]


def smbclient_get_sha256(served, name, protocol, signing):
    """smbclient gets `name` into a FIFO whose bytes are hashed as they come, so the tmpfs needs no
    room for a third copy. Returns (got, sha256 or the failure's text)."""
    fifo = os.path.join(served.scratch, 'got.fifo')
    os.mkfifo(fifo)
    digest = hashlib.sha256()

    def drain():
        with open(fifo, 'rb') as f:
            while block := f.read(CHUNK):
                digest.update(block)

    reader = threading.Thread(target=drain)
    reader.start()
    extra = ['--client-protection=sign'] if signing else []
    try:
        out, status = smbclient(served.port, 'get %s %s' % (name, fifo), '-m', protocol,
                                '--option=client min protocol=' + protocol, *credentials(), *extra, timeout=600)
    finally:
        # When smbclient never opened the FIFO, the reader still waits in its open: a writer's open
        # lets it return and read an end. The open must not wait itself: the reader may have read
        # smbclient's end and gone since, and then no reader would ever come.
        if reader.is_alive():
            try:
                os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:  # no reader left
                pass
        reader.join()
        os.unlink(fifo)
    return (True, digest.hexdigest()) if status == 0 else (False, out.strip()[-2000:])


def impacket_put(served, source, name, dialect, signing):
    conn = impacket_connection(served.port, dialect, require_signing=signing, timeout=120)
    try:
        with within(900, 'impacket putFile'):
            conn.login('bench', 'pelk-pass')
            if signing_activated(conn) != signing:
                return False, 'signing activated: %s' % signing_activated(conn)
            with open(source, 'rb') as f:
                conn.putFile('Work', name, f.read)
            conn.logoff()
    except Exception as e:  # the put's failure is this case's, the other cases still run
        return False, repr(e)
    finally:
        conn.close()
    return True, ''


def main():
    from impacket.smb3structs import SMB2_DIALECT_002, SMB2_DIALECT_21, SMB2_DIALECT_30
    program = sys.argv[1]
    expect = Expectations()
    with served_share(program, size=TMPFS_SIZE, extra_args=['--log', 'warn']) as served:
        source = os.path.join(served.scratch, 'source.bin')
        want = make_source(source)
        cases = [('smbclient %s%s' % (protocol, ' signed' if signing else ''),
                  lambda name, protocol=protocol, signing=signing: smbclient_put(served, source, name, protocol, signing),
                  lambda name, protocol=protocol, signing=signing: smbclient_get_sha256(served, name, protocol, signing))
                 for protocol in ('SMB2_02', 'SMB2_10', 'SMB3_00', 'SMB3_02', 'SMB3_11') for signing in (False, True)]
        for dialect, label in ((SMB2_DIALECT_002, '2.0.2'), (SMB2_DIALECT_21, '2.1'), (SMB2_DIALECT_30, '3.0')):
            for signing in (False, True):
                cases.append(('impacket %s%s' % (label, ' signed' if signing else ''),
                              lambda name, dialect=dialect, signing=signing:
                              impacket_put(served, source, name, dialect, signing), None))
        for what, put, get in cases:
            name = what.replace(' ', '-') + '.bin'
            landed = os.path.join(served.share_dir('Work'), name)
            started = time.monotonic()
            ok, detail = put(name)
            took = time.monotonic() - started
            whole = False
            if expect(what + ' puts the file', ok, detail + '\n' + served.log_text()[-2000:]):
                size = os.path.getsize(landed) if os.path.exists(landed) else -1
                if expect(what + ' leaves the whole file', size == SIZE, str(size)):
                    whole = expect(what + ' leaves the same bytes', sha256_of(landed) == want)
            print('%s: %s in %.1f s' % (what, 'put' if ok else 'failed', took), flush=True)
            if whole and get is not None:
                started = time.monotonic()
                got, digest = get(name)
                took = time.monotonic() - started
                if expect(what + ' gets the file', got, digest + '\n' + served.log_text()[-2000:]):
                    expect(what + ' gets the same bytes', digest == want, digest)
                print('%s: %s in %.1f s' % (what, 'got' if got else 'get failed', took), flush=True)
            if os.path.exists(landed):
                os.unlink(landed)
    expect.finish('1 GiB puts and gets')


if __name__ == '__main__':
    main()
