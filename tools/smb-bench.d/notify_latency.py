"""tools/smb-bench.d/notify_latency.py PORT USER PASSWORD [CYCLES]: one impacket client watches a
folder of the share Work, a second makes a file in it, again and again; prints the median of the
milliseconds from the second client's CREATE answer to the watch's completion reaching the first.
A server that leaves Nagle's algorithm on holds each small completion until the client's delayed
acknowledgement, about 40 ms."""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'smb', 'server', 'testing',
                                'peer'))
from smb_peer import impacket_connection  # noqa: E402

STATUS_PENDING = 0x00000103


def logged_on(port, user, password):
    from impacket.smb3structs import SMB2_DIALECT_21
    conn = impacket_connection(port, SMB2_DIALECT_21, timeout=30)
    conn.login(user, password, domain='WORKGROUP')
    return conn, conn.connectTree('Work')


def next_status(smb3):
    from impacket.smb3structs import SMB2Packet
    return SMB2Packet(smb3._NetBIOSSession.recv_packet(30).get_trailer())['Status']


def watch(smb3, tree, folder):
    """Sends a CHANGE_NOTIFY on the open folder; the status of its interim answer."""
    from impacket.smb3structs import SMB2_CHANGE_NOTIFY, SMB2ChangeNotify, SMB2Packet
    request = SMB2ChangeNotify()
    request['OutputBufferLength'] = 4096
    request['FileID'] = folder
    request['CompletionFilter'] = 0x3  # names of files and folders: what a CREATE changes
    packet = SMB2Packet()
    packet['Command'] = SMB2_CHANGE_NOTIFY
    packet['TreeID'] = tree
    packet['Data'] = request
    smb3.sendSMB(packet)
    return next_status(smb3)


def main():
    port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    cycles = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    watcher, watcher_tree = logged_on(port, user, password)
    changer, changer_tree = logged_on(port, user, password)
    folder_name = 'watched-%d' % os.getpid()
    changer.createDirectory('Work', folder_name)
    smb3 = watcher._SMBConnection
    folder = smb3.create(watcher_tree, folder_name, desiredAccess=0x00100001, shareMode=7, creationOptions=0x1,
                         creationDisposition=0x1, fileAttributes=0)
    delays = []
    for cycle in range(cycles):
        status = watch(smb3, watcher_tree, folder)
        if status != STATUS_PENDING:
            raise SystemExit('notify_latency: the watch was answered %#x instead of being held' % status)
        name = '%s\\made-%d.txt' % (folder_name, cycle)
        made = changer.createFile(changer_tree, name, desiredAccess=0x0012019F, creationDisposition=0x2)
        changed = time.monotonic()
        status = next_status(smb3)
        delays.append(max(0.0, time.monotonic() - changed))
        changer.closeFile(changer_tree, made)
    smb3.close(watcher_tree, folder)
    for cycle in range(cycles):
        changer.deleteFile('Work', '%s\\made-%d.txt' % (folder_name, cycle))
    changer.deleteDirectory('Work', folder_name)
    watcher.close()
    changer.close()
    print('%.3f' % (statistics.median(delays) * 1e3))


if __name__ == '__main__':
    main()
