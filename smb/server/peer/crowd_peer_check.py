"""The test server program against crowds: a client that opens without end is refused with
STATUS_INSUFFICIENT_RESOURCES at the session's cap, once logged, while a second client lists the
share; sessions whose opens together would use up the process's descriptors are refused at the
server's bound instead, once logged, and a new client is served; a server out of descriptors
closes new connections at once without spinning, says so once, and serves again when descriptors
are freed; 200 connections that never log on leave an authenticated listing answering.
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <opens|sessions|descriptors|idle>."""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testing', 'peer'))
from smb_peer import PASSWORD, USER, Expectations, credentials, impacket_connection, served_share, smbclient  # noqa: E402

expect = Expectations()
STATUS_INSUFFICIENT_RESOURCES = 0xC000009A
OPENS_PER_SESSION = 8192
# What a server waiting for descriptors may burn: it pauses between tries instead of spinning.
MOST_CPU_SECONDS_PER_SECOND = 0.1


def cpu_seconds(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def cpu_rate(pid, seconds=2.0):
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds


def logged_on(port):
    from impacket.smb3structs import SMB2_DIALECT_21
    conn = impacket_connection(port, SMB2_DIALECT_21, timeout=30)
    conn.login(USER, PASSWORD, domain='WORKGROUP')
    return conn, conn.connectTree('Work')


def open_until_refused(conn, tree, most):
    """Opens one file again and again until an open is refused; the handles and that refusal."""
    from impacket.smbconnection import SessionError
    handles = []
    while len(handles) < most:
        try:
            handles.append(conn.openFile(tree, 'held.txt', desiredAccess=0x80))  # FILE_READ_ATTRIBUTES
        except SessionError as e:
            return handles, e.getErrorCode()
    return handles, None


def lists(port):
    out, code = smbclient(port, 'ls', *credentials(), timeout=60)
    return code == 0 and 'held.txt' in out, out


def opens_case(program):
    with served_share(program) as served:
        with open(os.path.join(served.share_dir('Work'), 'held.txt'), 'w') as f:
            f.write('x')
        conn, tree = logged_on(served.port)
        handles, refused = open_until_refused(conn, tree, OPENS_PER_SESSION + 100)
        expect('the session holds %d opens' % OPENS_PER_SESSION, len(handles) == OPENS_PER_SESSION, str(len(handles)))
        expect('the next open is refused with STATUS_INSUFFICIENT_RESOURCES', refused == STATUS_INSUFFICIENT_RESOURCES,
               hex(refused or 0))
        ok, out = lists(served.port)
        expect('a second client lists the share meanwhile', ok, out)
        rate = cpu_rate(served.server.proc.pid)
        expect('the server idles', rate < MOST_CPU_SECONDS_PER_SECOND, '%.3f CPU-s/s' % rate)
        log = served.log_text()
        expect('one line says the session is at its cap',
               log.count('session holds the most opens it may') == 1, log[-2000:])
        conn.close()


def sessions_case(program):
    # Fewer descriptors than three sessions' caps together: only the server's own bound on its opens
    # keeps them from using every descriptor up.
    descriptors = 3000
    with served_share(program, descriptors=descriptors) as served:
        with open(os.path.join(served.share_dir('Work'), 'held.txt'), 'w') as f:
            f.write('x')
        busy = []
        for n in range(3):
            conn, tree = logged_on(served.port)
            handles, refused = open_until_refused(conn, tree, OPENS_PER_SESSION)
            busy.append((conn, handles))
            expect('busy session %d is refused with STATUS_INSUFFICIENT_RESOURCES before its cap' % n,
                   refused == STATUS_INSUFFICIENT_RESOURCES and len(handles) < OPENS_PER_SESSION,
                   '%d opens, then %s' % (len(handles), hex(refused or 0)))
        held = sum(len(handles) for _, handles in busy)
        expect('the sessions together hold fewer opens than the process has descriptors', held < descriptors, str(held))
        ok, out = lists(served.port)
        expect('a new client lists the share', ok, out)
        conn, tree = logged_on(served.port)
        handles, refused = open_until_refused(conn, tree, 16)
        expect('a new client opens its files', len(handles) == 16 and refused is None,
               '%d opens, then %s' % (len(handles), hex(refused or 0)))
        log = served.log_text()
        expect('one WARN line says the server holds the most opens it may',
               log.count('WARN the server holds the most opens it may') == 1, log[-3000:])
        expect('no open nor connection failed for want of a descriptor', 'no descriptor' not in log, log[-3000:])
        conn.close()
        for c, _ in busy:
            c.close()


def descriptors_case(program):
    # Few enough that the connections after the opens use them all up.
    with served_share(program, descriptors=200) as served:
        with open(os.path.join(served.share_dir('Work'), 'held.txt'), 'w') as f:
            f.write('x')
        # A busy session takes its share of the server's opens, and a second one what is kept for
        # sessions of few opens.
        conn, tree = logged_on(served.port)
        handles, refused = open_until_refused(conn, tree, OPENS_PER_SESSION)
        expect('the opens are refused before the cap', refused is not None and len(handles) < 200,
               '%d opens, then %s' % (len(handles), hex(refused or 0)))
        second, second_tree = logged_on(served.port)
        more, _ = open_until_refused(second, second_tree, OPENS_PER_SESSION)
        # The last few descriptors go to connections that wait, until the server has none left.
        fillers = []
        while 'no descriptor is left' not in served.log_text() and len(fillers) < 50:
            accepted = served.log_text().count('connection accepted')
            fillers.append(socket.create_connection(('127.0.0.1', served.port), timeout=30))
            while (served.log_text().count('connection accepted') == accepted
                   and 'no descriptor is left' not in served.log_text()):
                time.sleep(0.01)
        # New connections find no descriptor: each is closed at once instead of waiting.
        for _ in range(3):
            peer = socket.create_connection(('127.0.0.1', served.port), timeout=30)
            peer.settimeout(30)
            try:
                closed = peer.recv(1) == b''
            except ConnectionResetError:
                closed = True
            except socket.timeout:
                closed = False
            expect('a connection made while descriptors are short is closed at once', closed)
            peer.close()
        rate = cpu_rate(served.server.proc.pid)
        expect('the server does not spin while descriptors are short', rate < MOST_CPU_SECONDS_PER_SECOND,
               '%.3f CPU-s/s' % rate)
        # The opens go with their connection, and their descriptors with them.
        conn.close()
        second.close()
        for s in fillers:
            s.close()
        ok, out = lists(served.port)
        expect('once descriptors are free a client lists the share', ok, out)
        log = served.log_text()
        expect('one line says descriptors ran out', log.count('no descriptor is left for a new connection') == 1,
               log[-3000:])


def idle_case(program):
    with served_share(program) as served:
        with open(os.path.join(served.share_dir('Work'), 'held.txt'), 'w') as f:
            f.write('x')
        idle = [socket.create_connection(('127.0.0.1', served.port), timeout=30) for _ in range(200)]
        started = time.monotonic()
        ok, out = lists(served.port)
        took = time.monotonic() - started
        expect('an authenticated listing answers beside 200 connections that never log on', ok, out)
        print('listed in %.2f s beside 200 idle connections' % took)
        log = served.log_text()
        expect('connections that never logged on made room for it',
               'closing this connection, which has not logged on, for a newer one' in log, log[-2000:])
        for s in idle:
            s.close()


def main():
    program, group = sys.argv[1], sys.argv[2]
    {'opens': opens_case, 'sessions': sessions_case, 'descriptors': descriptors_case, 'idle': idle_case}[group](program)
    expect.finish(group)


if __name__ == '__main__':
    main()
