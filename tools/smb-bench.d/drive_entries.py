"""Makes a folder of empty files on a drive through its daemon socket (operation 11, one connection
per request, as every client of the daemon asks): drive_entries.py SOCKET FOLDER COUNT. The files
are named entry-00001 onwards. Prints nothing; exits 1 with the daemon's sentence on a refusal."""
import socket
import struct
import sys

SUCCESS = 0x80
PROGRESS = 0x81


def text(value):
    data = value.encode()
    return struct.pack(">H", len(data)) + data


def read_exact(conn, n):
    out = bytearray()
    while len(out) < n:
        got = conn.recv(n - len(out))
        if not got:
            raise EOFError("the daemon closed the connection inside a reply")
        out += got
    return bytes(out)


def ask(path, op, body):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
        conn.connect(path)
        conn.sendall(struct.pack(">BI", op, len(body)) + body)
        while True:
            status, length = struct.unpack(">BI", read_exact(conn, 5))
            reply = read_exact(conn, length)
            if status == PROGRESS:
                continue
            if status != SUCCESS:
                sys.exit("drive_entries: operation %d refused: %s" % (op, reply.decode(errors="replace")))
            return reply


def create(path, parent, folder, name):
    reply = ask(path, 11, struct.pack(">QB", parent, 1 if folder else 0) + text(name))
    return struct.unpack(">Q", reply[:8])[0]


def main():
    path, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    parent = create(path, 0, True, folder)
    width = len(str(count))
    for i in range(1, count + 1):
        create(path, parent, False, "entry-%0*d" % (width, i))


if __name__ == "__main__":
    main()
