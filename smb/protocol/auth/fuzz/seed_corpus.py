"""Seeds the SPNEGO and NTLM fuzz corpora from real logons: smbclient and impacket log on to a
throwaway smbd on loopback through a recording relay, and the security buffers of the NEGOTIATE
and SESSION_SETUP exchanges are cut out of the recorded frames. A few AUTHENTICATE messages are
also computed by impacket against the fuzz target's fixed exchange, so fuzzing starts past the
proof check. Run as root: seed_corpus.py PATH-TO-smb_auth_peer. Writes into corpus/ beside it."""

import hmac
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from impacket import ntlm
from impacket.smbconnection import SMBConnection

HERE = os.path.dirname(os.path.abspath(__file__))
SMBD_PORT, RELAY_PORT = 14460, 14461
PASSWORD = "seed-pass-1"
# The exchange the AUTHENTICATE fuzz target holds fixed.
FIXED_NEGOTIATE = b"NTLMSSP\x00" + struct.pack("<II", 1, 0xE28A8215) + b"\x00" * 16
FIXED_CHALLENGE = bytes([9, 8, 7, 6, 5, 4, 3, 2])
FIXED_TIME = 0x01D9000011112222


def start_smbd(work):
    for d in ("private", "state", "cache", "lock", "pid", "share"):
        os.makedirs(os.path.join(work, d))
    conf = os.path.join(work, "smb.conf")
    with open(conf, "w") as f:
        f.write("""[global]
server role = standalone server
interfaces = lo
bind interfaces only = yes
smb ports = %d
private dir = %s/private
state directory = %s/state
cache directory = %s/cache
lock directory = %s/lock
pid directory = %s/pid
log file = %s/log
passdb backend = tdbsam:%s/private/passdb.tdb
map to guest = never
disable spoolss = yes
load printers = no
[share]
path = %s/share
read only = no
""" % ((SMBD_PORT,) + (work,) * 8))
    subprocess.run(["smbpasswd", "-c", conf, "-a", "-s", "root"], input="%s\n%s\n" % (PASSWORD, PASSWORD),
                   text=True, check=True, capture_output=True)
    # Its own session: smbd signals its whole process group when it stops.
    smbd = subprocess.Popen(["smbd", "-F", "--no-process-group", "-s", conf], stdout=subprocess.DEVNULL,
                            start_new_session=True,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", SMBD_PORT), timeout=1).close()
            return smbd
        except OSError:
            time.sleep(0.1)
    stop(smbd)
    raise SystemExit("smbd did not start")


def stop(smbd):
    smbd.terminate()
    try:
        smbd.wait(timeout=10)
    except subprocess.TimeoutExpired:
        smbd.kill()
        smbd.wait()


class Relay:
    """Forwards loopback connections to smbd and keeps every frame each side sent."""

    def __init__(self):
        self.frames = []  # (from_client, payload)
        self.lock = threading.Lock()
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", RELAY_PORT))
        self.listener.listen(8)
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            client, _ = self.listener.accept()
            server = socket.create_connection(("127.0.0.1", SMBD_PORT))
            threading.Thread(target=self.pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self.pump, args=(server, client, False), daemon=True).start()

    def pump(self, src, dst, from_client):
        buf = b""
        while True:
            try:
                data = src.recv(65536)
            except OSError:
                data = b""
            if not data:
                try:
                    dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            dst.sendall(data)
            buf += data
            while len(buf) >= 4:
                length = struct.unpack(">I", buf[:4])[0] & 0xFFFFFF
                if len(buf) < 4 + length:
                    break
                with self.lock:
                    self.frames.append((from_client, buf[4:4 + length]))
                buf = buf[4 + length:]


def security_buffers(frames):
    """(from_client, command, buffer) of every NEGOTIATE response and SESSION_SETUP message."""
    out = []
    for from_client, payload in frames:
        if payload[:4] != b"\xfeSMB" or len(payload) < 72:
            continue
        command = struct.unpack_from("<H", payload, 12)[0]
        if command == 1:
            offset, length = struct.unpack_from("<HH", payload, 64 + (12 if from_client else 4))
        elif command == 0 and not from_client:
            offset, length = struct.unpack_from("<HH", payload, 64 + 56)
        else:
            continue
        if length:
            out.append((from_client, command, payload[offset:offset + length]))
    return out


def ntlmssp_inside(token):
    at = token.find(b"NTLMSSP\x00")
    return token[at:] if at >= 0 else None


def save(corpus, name, data, seen):
    if data is None or data in seen.setdefault(corpus, set()):
        return
    seen[corpus].add(data)
    folder = os.path.join(HERE, "corpus", corpus)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def fixed_exchange_answers(peer_program, seen):
    """AUTHENTICATE messages impacket computes against the fuzz target's fixed challenge."""
    peer = subprocess.Popen([peer_program, "PELKDRIVE", "bench", "pelk-pass"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
    negotiate = FIXED_NEGOTIATE.hex()
    peer.stdin.write("negotiate %s\nchallenge\n" % negotiate)
    peer.stdin.close()
    answers = peer.stdout.read().split()
    peer.wait()
    challenge = bytearray(bytes.fromhex(answers[1]))
    challenge[24:32] = FIXED_CHALLENGE  # the fuzz target's server challenge and time
    challenge[-12:-4] = struct.pack("<Q", FIXED_TIME)
    for n, (password, key_exch) in enumerate((("pelk-pass", True), ("pelk-pass", False), ("wrong", True))):
        type1 = ntlm.getNTLMSSPType1("CLIENT", "WORKGROUP")
        if not key_exch:
            type1["flags"] &= ~ntlm.NTLMSSP_NEGOTIATE_KEY_EXCH
        type3, _ = ntlm.getNTLMSSPType3(type1, bytes(challenge), "bench", password, "WORKGROUP")
        save("ntlm_authenticate", "impacket-fixed-%d" % n, type3.getData(), seen)
    save("ntlm_authenticate", "mic-promised", with_promised_mic(bytes(challenge)), seen)


def with_promised_mic(challenge):
    """An AUTHENTICATE whose AV pairs set MsvAvFlags 0x2 and whose MIC verifies, computed by hand
    (impacket sends no MIC), so fuzzing starts inside the MIC check."""
    u16 = lambda s: s.encode("utf-16le")
    nt_hash = ntlm.compute_nthash("pelk-pass")
    key = hmac.new(nt_hash, u16("BENCH") + u16("WORKGROUP"), "md5").digest()
    pairs = struct.pack("<HHI", 6, 4, 2) + struct.pack("<HH", 0, 0)
    blob = b"\x01\x01" + b"\x00" * 6 + struct.pack("<Q", FIXED_TIME) + b"\x11" * 8 + b"\x00" * 4 + pairs + b"\x00" * 4
    proof = hmac.new(key, FIXED_CHALLENGE + blob, "md5").digest()
    base = hmac.new(key, proof, "md5").digest()
    fields = [b"", proof + blob, u16("WORKGROUP"), u16("bench"), u16("CLIENT"), b""]
    order, offsets, at = (2, 3, 4, 0, 1, 5), [0] * 6, 88
    for i in order:
        offsets[i], at = at, at + len(fields[i])
    flags = 0xE28A8215 & ~0x40000000
    head = b"NTLMSSP\x00" + struct.pack("<I", 3)
    head += b"".join(struct.pack("<HHI", len(fields[i]), len(fields[i]), offsets[i]) for i in range(6))
    head += struct.pack("<I", flags) + bytes.fromhex("0a0063450000000f")
    message = head + b"\x00" * 16 + b"".join(fields[i] for i in order)
    mic = hmac.new(base, FIXED_NEGOTIATE + challenge + message, "md5").digest()
    return message[:72] + mic + message[88:]


def main():
    work = tempfile.mkdtemp(prefix="pelk-seed-")
    smbd = None
    try:
        smbd = start_smbd(work)
        relay = Relay()
        subprocess.run(["smbclient", "-p", str(RELAY_PORT), "//127.0.0.1/share", "-U", "root%" + PASSWORD,
                        "-c", "ls"], capture_output=True, timeout=60)
        subprocess.run(["smbclient", "-p", str(RELAY_PORT), "//127.0.0.1/share", "-U", "root%wrong",
                        "-c", "ls"], capture_output=True, timeout=60)
        subprocess.run(["smbclient", "-p", str(RELAY_PORT), "//127.0.0.1/share", "-N", "-c", "ls"],
                       capture_output=True, timeout=60)
        for user, password in (("root", PASSWORD), ("root", "wrong")):
            try:
                c = SMBConnection("127.0.0.1", "127.0.0.1", sess_port=RELAY_PORT, timeout=30)
                c.login(user, password)
                c.logoff()
            except Exception:
                pass
        time.sleep(0.5)
        seen = {}
        with relay.lock:
            buffers = security_buffers(relay.frames)
        for n, (from_client, command, token) in enumerate(buffers):
            side = "client" if from_client else "server"
            if token[:1] == b"\x60":
                save("spnego_init", "%s-%d" % (side, n), token, seen)
            elif token[:1] == b"\xa1":
                save("spnego_resp", "%s-%d" % (side, n), token, seen)
            inner = ntlmssp_inside(token)
            if inner and len(inner) >= 12:
                kind = inner[8]
                if kind == 1:
                    save("ntlm_negotiate", "%s-%d" % (side, n), inner, seen)
                elif kind == 3:
                    save("ntlm_authenticate", "%s-%d" % (side, n), inner, seen)
        fixed_exchange_answers(sys.argv[1], seen)
        for corpus, items in sorted(seen.items()):
            print("%s: %d inputs" % (corpus, len(items)))
    finally:
        if smbd is not None:
            stop(smbd)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
