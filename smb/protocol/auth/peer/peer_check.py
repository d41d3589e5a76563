"""Cross-checks the SMB logon and signing steps against impacket, an independent implementation,
driving them through the smb_auth_peer program. Run by ctest: peer_check.py PATH-TO-smb_auth_peer.
Prints one line per failed check and exits 1 when any failed."""

import hashlib
import hmac
import struct
import subprocess
import sys

from impacket import crypto, ntlm, spnego

SERVER = "PELKDRIVE"  # nine characters
USER = "bench"
PASSWORD = "pelk-pass"
DOMAIN = "WORKGROUP"

failures = []


def check(holds, what):
    if not holds:
        failures.append(what)
        print("FAILED: " + what, flush=True)


class Peer:
    def __init__(self, program):
        self.p = subprocess.Popen([program, SERVER, USER, PASSWORD], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)

    def ask(self, *words):
        self.p.stdin.write(" ".join(words) + "\n")
        self.p.stdin.flush()
        return self.p.stdout.readline().strip()

    def close(self):
        self.p.stdin.close()
        self.p.wait(timeout=30)


def hx(b):
    return b.hex() if b is not None else "-"


def av_ids(target_info):
    ids, at = [], 0
    while at + 4 <= len(target_info):
        av_id, av_len = struct.unpack_from("<HH", target_info, at)
        ids.append(av_id)
        at += 4 + av_len
        if av_id == 0:
            break
    return ids


def logon(peer, password, key_exch):
    type1 = ntlm.getNTLMSSPType1("CLIENT", DOMAIN)
    if not key_exch:
        type1["flags"] &= ~ntlm.NTLMSSP_NEGOTIATE_KEY_EXCH
    check(peer.ask("negotiate", type1.getData().hex()) == "ok", "the NEGOTIATE message is read")
    challenge = bytes.fromhex(peer.ask("challenge"))
    type3, exported = ntlm.getNTLMSSPType3(type1, challenge, USER, password, DOMAIN)
    return challenge, type3, exported, peer.ask("authenticate", type3.getData().hex())


def check_challenge_and_logons(peer):
    challenge, _, exported, answer = logon(peer, PASSWORD, key_exch=True)
    check(len(challenge) == 142, "a CHALLENGE for a nine-character name is 142 bytes (got %d)" % len(challenge))
    parsed = ntlm.NTLMAuthChallenge()
    parsed.fromString(challenge)
    check(parsed["challenge"] == challenge[24:32], "impacket reads the server challenge")
    check(parsed["domain_name"].decode("utf-16le") == SERVER, "impacket reads the target name")
    info = parsed["TargetInfoFields"]
    check(av_ids(info) == [2, 1, 4, 3, 7, 0], "AV pairs in the order 2, 1, 4, 3, 7, 0 (got %s)" % av_ids(info))
    pairs = ntlm.AV_PAIRS(info)
    check(pairs[ntlm.NTLMSSP_AV_HOSTNAME][1].decode("utf-16le") == SERVER, "impacket reads the computer name")
    check(len(pairs[ntlm.NTLMSSP_AV_TIME][1]) == 8, "impacket reads an 8-byte timestamp")

    check(answer == "ok user %s %s %s" % (USER, DOMAIN, exported.hex()),
          "a KEY_EXCH logon succeeds with impacket's exported key (got %r)" % answer)

    _, _, exported, answer = logon(peer, PASSWORD, key_exch=False)
    check(answer == "ok user %s %s %s" % (USER, DOMAIN, exported.hex()),
          "a logon without KEY_EXCH succeeds with impacket's session key (got %r)" % answer)

    _, _, _, answer = logon(peer, "not-the-password", key_exch=True)
    check(answer == "error NT proof mismatch", "a wrong password gives \"NT proof mismatch\" (got %r)" % answer)


def check_spnego(peer):
    init = spnego.SPNEGO_NegTokenInit()
    init.fromString(bytes.fromhex(peer.ask("spnego-init")))
    check(init["MechTypes"] == [spnego.TypesMech["NTLMSSP - Microsoft NTLM Security Support Provider"]],
          "impacket reads NTLMSSP as the init token's only mechanism")
    ntlmssp = "060a2b06010401823702020a"
    token = bytes(range(256)) * 2
    mic = b"\x11" * 16
    resp = spnego.SPNEGO_NegTokenResp()
    resp.fromString(bytes.fromhex(peer.ask("spnego-resp", "1", ntlmssp, token.hex(), mic.hex())))
    check(resp["NegState"] == b"\x01", "impacket reads the resp token's state")
    check(resp["SupportedMech"] == bytes.fromhex(ntlmssp), "impacket reads the resp token's mechanism")
    check(resp["ResponseToken"] == token, "impacket reads the resp token's 512-byte token")
    # impacket does not read mechListMIC; the token above carries one, and the fields before it
    # still parse.
    final = spnego.SPNEGO_NegTokenResp()
    final.fromString(bytes.fromhex(peer.ask("spnego-resp", "0", "-", "-", "-")))
    check(final["NegState"] == b"\x00", "impacket reads a state-only resp token")


def check_signing_and_kdf(peer):
    key = bytes.fromhex("270e1ba896585eeb7af3472d3b4c75a7")
    for size in (64, 65, 79, 80, 200, 4096):
        message = bytearray((i * 29 + size) & 0xFF for i in range(size))
        message[16] |= 0x08
        zeroed = bytes(message[:48]) + b"\x00" * 16 + bytes(message[64:])
        cmac = crypto.AES_CMAC(key, zeroed, len(zeroed))
        check(peer.ask("sign", "1", key.hex(), message.hex()) == cmac.hex(),
              "AES-CMAC signature of a %d-byte message" % size)
        mac = hmac.new(key, zeroed, hashlib.sha256).digest()[:16]
        check(peer.ask("sign", "0", key.hex(), message.hex()) == mac.hex(),
              "HMAC-SHA-256 signature of a %d-byte message" % size)
    label30, context30 = b"SMB2AESCMAC\x00", b"SmbSign\x00"
    check(peer.ask("kdf", key.hex(), label30.hex(), context30.hex()) ==
          crypto.KDF_CounterMode(key, label30, context30, 128).hex(), "the 3.0 signing key")
    label311 = b"SMBSigningKey\x00"
    preauth = hashlib.sha512(b"a preauthentication chain").digest()
    check(peer.ask("kdf", key.hex(), label311.hex(), preauth.hex()) ==
          crypto.KDF_CounterMode(key, label311, preauth, 128).hex(), "the 3.1.1 signing key")


def main():
    peer = Peer(sys.argv[1])
    try:
        check_challenge_and_logons(peer)
        check_spnego(peer)
        check_signing_and_kdf(peer)
    finally:
        peer.close()
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
