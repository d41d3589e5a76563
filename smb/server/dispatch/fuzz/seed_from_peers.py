"""Adds real clients' frames to the dispatch fuzz corpus: impacket and smbclient log on to the test
server program through a recording relay on loopback, and each connection's client frames become
one input (selector 0, the frames as sent). Run: seed_from_peers.py PATH-TO-smb_test_server.
Writes into corpus/dispatch/ beside it."""

import os
import socket
import subprocess
import sys
import tempfile
import threading

from impacket.smbconnection import SMBConnection

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "dispatch")
USER, PASSWORD = "bench", "seed-pass-1"


def start_server(program, share):
    proc = subprocess.Popen([program, "--port", "0", "--user", USER, "--password", PASSWORD,
                             "--share", "work=" + share, "--log", "error"],
                            stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    if not line.startswith("listening 127.0.0.1:"):
        proc.kill()
        sys.exit("the test server printed %r" % line)
    return proc, int(line.rsplit(":", 1)[1])


class Relay:
    """Forwards one port to the server and keeps every byte each client sent, per connection."""

    def __init__(self, server_port):
        self.server_port = server_port
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.sent = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.create_connection(("127.0.0.1", self.server_port))
            record = bytearray()
            self.sent.append(record)
            threading.Thread(target=self.pump, args=(client, upstream, record), daemon=True).start()
            threading.Thread(target=self.pump, args=(upstream, client, None), daemon=True).start()

    @staticmethod
    def pump(src, dst, record):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                if record is not None:
                    record.extend(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def impacket_logon(port, dialect, signing):
    conn = SMBConnection("127.0.0.1", "127.0.0.1", sess_port=port, preferredDialect=dialect)
    if signing:
        conn._SMBConnection._Connection["RequireSigning"] = True
    try:
        conn.login(USER, PASSWORD)
        if dialect != 0x311:
            conn.logoff()
    finally:
        conn.close()


def smbclient_logon(port, protocol):
    subprocess.run(["smbclient", "//127.0.0.1/work", "-p", str(port), "-U", USER + "%" + PASSWORD,
                    "-m", protocol, "-c", "ls"], capture_output=True, timeout=30)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as share:
        proc, port = start_server(program, share)
        try:
            relay = Relay(port)
            runs = []
            for dialect in (0x202, 0x210, 0x300, 0x311):
                for signing in (False, True):
                    runs.append(("impacket-%x%s" % (dialect, "-signed" if signing else ""),
                                 lambda d=dialect, s=signing: impacket_logon(relay.port, d, s)))
            for protocol in ("SMB2_02", "SMB3_11"):
                runs.append(("smbclient-" + protocol, lambda p=protocol: smbclient_logon(relay.port, p)))
            for name, run in runs:
                before = len(relay.sent)
                try:
                    run()
                except Exception as e:  # a refusal still leaves the frames sent
                    print("%s: %s" % (name, e))
                threading.Event().wait(0.3)
                for i, record in enumerate(relay.sent[before:]):
                    with open(os.path.join(CORPUS, "%s-%d" % (name, i)), "wb") as f:
                        f.write(b"\x00" + bytes(record))
        finally:
            proc.terminate()
            proc.wait(timeout=10)


if __name__ == "__main__":
    main()
