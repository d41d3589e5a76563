"""A client that keeps a CHANGE_NOTIFY request pending on one folder of a share, the way a file
manager does for a folder it shows, through impacket.

Usage: notify_peer.py PORT SHARE FOLDER USER PASSWORD
It logs on over SMB 3.0, signed (impacket signs 3.1.1 requests after the logon wrongly), connects
to SHARE, opens FOLDER and sends CHANGE_NOTIFY on it.
It prints 'pending' once the server has answered STATUS_PENDING, then 'completed 0x%08x' with the
status of the final response. It then reads one line from standard input: 'arm' sends the next
request on the same open, the end of input ends it. Any failure prints 'failed ...' and exits 1.
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..', '..', 'server', 'testing', 'peer'))
from impacket import smb3structs as s  # noqa: E402
from impacket.smb3 import SMB2Packet  # noqa: E402
from smb_peer import impacket_connection  # noqa: E402

STATUS_PENDING = 0x00000103
# File and folder names, attributes, size, last write.
FILTER = 0x1 | 0x2 | 0x4 | 0x8 | 0x10


def say(line):
    sys.stdout.write(line + '\n')
    sys.stdout.flush()


def status_of(data):
    # Status is the little-endian word at offset 8 of the SMB2 header.
    return struct.unpack_from('<I', data, 8)[0]


def responses(smb, message_id):
    """The frames that answer message_id, in order: the interim one, then the final one."""
    while True:
        data = smb._NetBIOSSession.recv_packet(None).get_trailer()
        packet = SMB2Packet(data)
        if packet['MessageID'] == message_id:
            yield status_of(data)


def main(port, share, folder, user, password):
    conn = impacket_connection(int(port), s.SMB2_DIALECT_30, timeout=60)
    conn.login(user, password)
    smb = conn.getSMBServer()
    tree = conn.connectTree(share)
    fid = smb.create(tree, folder, s.FILE_LIST_DIRECTORY | s.FILE_READ_ATTRIBUTES,
                     s.FILE_SHARE_READ | s.FILE_SHARE_WRITE | s.FILE_SHARE_DELETE, s.FILE_DIRECTORY_FILE, s.FILE_OPEN, 0)
    while True:
        packet = smb.SMB_PACKET()
        packet['Command'] = s.SMB2_CHANGE_NOTIFY
        packet['TreeID'] = tree
        notify = s.SMB2ChangeNotify()
        notify['OutputBufferLength'] = 4096
        notify['FileID'] = fid
        notify['CompletionFilter'] = FILTER
        packet['Data'] = notify
        answers = responses(smb, smb.sendSMB(packet))
        first = next(answers)
        if first != STATUS_PENDING:
            say('completed 0x%08x' % first)
        else:
            say('pending')
            say('completed 0x%08x' % next(answers))
        line = sys.stdin.readline()
        if line.strip() != 'arm':
            return 0


if __name__ == '__main__':
    try:
        sys.exit(main(*sys.argv[1:]))
    except Exception as e:  # the test reads the reason
        say('failed %s: %s' % (type(e).__name__, e))
        sys.exit(1)
