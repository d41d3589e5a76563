"""Logons of two independent clients against the test server program: impacket logs on and off
per dialect, signed and unsigned; smbclient authenticates on every dialect, plain and signing,
connects the share and gets as far as listing it (QUERY_DIRECTORY, which this server does not
serve yet);
refused logons are refused.
The loopback traffic is captured, and tshark must find no malformed frame and no expert error in
what the server sent. Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> <case-group>."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'testing', 'peer'))
from smb_peer import (PASSWORD, USER, Capture, Expectations, credentials, impacket_connection,  # noqa: E402
                      served_share, signing_activated)
from smb_peer import smbclient as run_smbclient  # noqa: E402

expect = Expectations()
capture = None


def served(program):
    return served_share(program, capture=capture)


def impacket_logon(port, dialect, password=PASSWORD, user=USER, require_signing=False, logoff=True):
    """The status of the logon (0 on success), of the logoff, and whether the session signed."""
    from impacket.smbconnection import SessionError
    conn = impacket_connection(port, dialect, require_signing=require_signing)
    try:
        conn.login(user, password)
    except SessionError as e:
        return e.getErrorCode(), None, False
    signing = signing_activated(conn)
    if not logoff:
        return 0, None, signing
    try:
        conn.logoff()
    except SessionError as e:
        return 0, e.getErrorCode(), signing
    return 0, 0, signing


def impacket_cases(program):
    from impacket.smb3structs import SMB2_DIALECT_002, SMB2_DIALECT_21, SMB2_DIALECT_30, SMB2_DIALECT_311
    logon_failure = 0xC000006D
    for dialect, name in ((SMB2_DIALECT_002, 'Smb202'), (SMB2_DIALECT_21, 'Smb210'), (SMB2_DIALECT_30, 'Smb300')):
        for signing in (False, True):
            what = 'impacket %s%s' % (name, ' RequireSigning' if signing else '')
            with served(program) as server:
                logon, logoff, signed = impacket_logon(server.port, dialect, require_signing=signing)
                expect(what + ' login', logon == 0, hex(logon))
                expect(what + ' logoff', logoff == 0, str(logoff))
                expect(what + ' signs exactly when required', signed == signing, str(signed))
                expect(what + ' dialect', 'NEGOTIATE complete dialect=' + name in server.log_text())
    # impacket signs 3.1.1 requests after login wrongly, so only the login is checked there.
    with served(program) as server:
        logon, _, _ = impacket_logon(server.port, SMB2_DIALECT_311, logoff=False)
        expect('impacket Smb311 login', logon == 0, hex(logon))
        for what, user, password in (('a wrong password', USER, 'pelk-past'), ('BENCH', 'BENCH', PASSWORD),
                                     ('anonymous', '', '')):
            logon, _, _ = impacket_logon(server.port, SMB2_DIALECT_30, password=password, user=user, logoff=False)
            expect('impacket %s gets LOGON_FAILURE' % what, logon == logon_failure, hex(logon))


def smbclient(port, *args):
    return run_smbclient(port, 'ls', *args, timeout=30)[0]


def expect_listing_reached(what, out, server):
    """The tree connected and the listing of the share's root came back whole: its entries, then the
    share's size figures."""
    expect(what + ' connects the tree', re.search(r'INFO tree connect tree_id=\d+ share=Work granted=ReadWrite',
                                                  server.log_text()) is not None, server.log_text())
    expect(what + ' lists the share', re.search(r'^\s+\.\s+D\s', out, re.M) is not None
           and re.search(r'blocks of size \d+\. \d+ blocks available', out) is not None, out.strip())


def smbclient_cases(program):
    for protocol, name in (('SMB2_02', 'Smb202'), ('SMB2_10', 'Smb210'), ('SMB3_00', 'Smb300'),
                           ('SMB3_02', 'Smb302'), ('SMB3_11', 'Smb311')):
        for extra in ([], ['--client-protection=sign']):
            what = 'smbclient %s%s' % (protocol, ' signing' if extra else '')
            with served(program) as server:
                out = smbclient(server.port, '-m', protocol, '--option=client min protocol=' + protocol,
                                *credentials(), *extra)
                expect_listing_reached(what, out, server)
                expect(what + ' dialect', 'NEGOTIATE complete dialect=' + name in server.log_text())
                expect(what + ' session', 'session established' in server.log_text())
    with served(program) as server:
        out = smbclient(server.port, '-N')
        expect('smbclient -N gets LOGON_FAILURE', 'NT_STATUS_LOGON_FAILURE' in out, out.strip())
    # Opening with SMB1: up to SMB3 the wildcard answer leads to an SMB2 NEGOTIATE; up to 2.0.2 the
    # SMB1 answer settles the dialect and the client logs on at once.
    for protocol, chosen in (('SMB3', '0x02ff'), ('SMB2_02', '0x0202')):
        what = 'smbclient from NT1 up to %s' % protocol
        with served(program) as server:
            out = smbclient(server.port, '--option=client min protocol=NT1', '-m', protocol, *credentials())
            expect_listing_reached(what, out, server)
            expect(what + ' opens with SMB1', 'SMB1 multi-protocol -> SMB2 chosen=' + chosen in server.log_text())
            expect(what + ' session', 'session established' in server.log_text())


def main():
    global capture
    program, group = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        capture = Capture(os.path.join(work, 'logons.pcap'))
        try:
            {'impacket': impacket_cases, 'smbclient': smbclient_cases}[group](program)
        finally:
            captured = capture.stop()
        if captured:
            expect('tshark dissects the server\'s SMB2 frames', len(capture.server_frames('smb2')) > 0)
            faults = capture.server_frames('_ws.malformed || _ws.expert.severity==error')
            expect('tshark finds nothing malformed in what the server sent', not faults, '\n'.join(faults))
        else:
            print('loopback capture not possible here; the tshark check did not run')
    expect.finish(group)


if __name__ == '__main__':
    main()
