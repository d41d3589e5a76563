"""Sequential small saves through impacket: each save is a CREATE that overwrites, one WRITE and a
CLOSE of the same file, timed from the CREATE's send to the CLOSE's answer. With "fresh" after the
size, each save makes a new file of bytes never saved before, as a copy of many small files does
(the same bytes again would find every block already stored).

Usage: backend_saves.py PORT SHARE USER PASSWORD COUNT SIZE [fresh]. Prints one line per save: its
milliseconds.
"""
import os
import sys
import time

from impacket.smb3structs import (FILE_ATTRIBUTE_NORMAL, FILE_NON_DIRECTORY_FILE, FILE_OVERWRITE_IF,
                                  FILE_SHARE_READ, FILE_SHARE_WRITE)
from impacket.smbconnection import SMBConnection

GENERIC_READ = 0x80000000
GENERIC_WRITE = 0x40000000


def main():
    port, share, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    count, size = int(sys.argv[5]), int(sys.argv[6])
    fresh = len(sys.argv) > 7 and sys.argv[7] == "fresh"
    conn = SMBConnection("127.0.0.1", "127.0.0.1", sess_port=port)
    conn.login(user, password)
    tree = conn.connectTree(share)
    server = conn.getSMBServer()
    data = os.urandom(size)
    run = os.urandom(4).hex()
    for n in range(count):
        name = "small.bin"
        if fresh:
            name = f"small-{run}-{n}.bin"
            data = os.urandom(size)
        start = time.perf_counter()
        fid = server.create(tree, name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            FILE_NON_DIRECTORY_FILE, FILE_OVERWRITE_IF, FILE_ATTRIBUTE_NORMAL)
        server.write(tree, fid, data, 0, len(data))
        server.close(tree, fid)
        print(f"{(time.perf_counter() - start) * 1000:.3f}", flush=True)
    conn.disconnectTree(tree)
    conn.logoff()


if __name__ == "__main__":
    main()
