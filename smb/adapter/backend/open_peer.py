"""Opens on a drive share with exact dispositions and access masks, through impacket.

Usage: open_peer.py PORT SHARE USER PASSWORD [create NAME]. Prints one line per step: the step's
name and the NT status it met (0x00000000 for success), in hexadecimal. Without "create", the steps
are a second writer, an attribute-only open and delete-on-close beside a writer; with it, one
create of NAME (a file, for write) and its close.
"""
import sys

from impacket.smb3structs import (FILE_ATTRIBUTE_NORMAL, FILE_CREATE, FILE_DELETE_ON_CLOSE, FILE_NON_DIRECTORY_FILE,
                                  FILE_OPEN, FILE_OVERWRITE_IF, FILE_SHARE_DELETE, FILE_SHARE_READ,
                                  FILE_SHARE_WRITE)
from impacket import smb3
from impacket.smbconnection import SessionError, SMBConnection

GENERIC_WRITE = 0x40000000
FILE_WRITE_ATTRIBUTES = 0x100
FILE_READ_ATTRIBUTES = 0x80
DELETE = 0x10000
SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE


def main():
    port, share, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    conn = SMBConnection("127.0.0.1", "127.0.0.1", sess_port=port)
    conn.login(user, password)
    tree = conn.connectTree(share)

    def step(name, access, disposition, options=FILE_NON_DIRECTORY_FILE, path="report.docx"):
        try:
            fid = conn.getSMBServer().create(tree, path, access, SHARE_ALL, options, disposition,
                                             FILE_ATTRIBUTE_NORMAL)
        except (SessionError, smb3.SessionError) as e:
            print(f"{name} 0x{e.get_error_code():08x}", flush=True)
            return None
        print(f"{name} 0x00000000", flush=True)
        return fid

    def close(fid):
        try:
            conn.getSMBServer().close(tree, fid)
        except KeyError:
            # The CLOSE was answered; impacket keys its own table by name, and two opens of one
            # name leave it one entry short.
            pass

    if sys.argv[5:6] == ["create"]:
        made = step("create", GENERIC_WRITE, FILE_CREATE, path=sys.argv[6])
        if made is not None:
            close(made)
        conn.disconnectTree(tree)
        conn.logoff()
        return

    first = step("first-writer", GENERIC_WRITE, FILE_OVERWRITE_IF)
    step("second-writer", GENERIC_WRITE, FILE_OVERWRITE_IF)
    renamer = step("attribute-open", FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES, FILE_OPEN)
    step("delete-on-close-while-written", DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
         FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE)
    for fid in (renamer, first):
        if fid is not None:
            close(fid)
    doomed = step("doomed-created", GENERIC_WRITE | DELETE, FILE_OVERWRITE_IF,
                  FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, path="doomed.txt")
    if doomed is not None:
        close(doomed)
    step("doomed-after-close", FILE_READ_ATTRIBUTES, FILE_OPEN, path="doomed.txt")
    conn.disconnectTree(tree)
    conn.logoff()


if __name__ == "__main__":
    main()
