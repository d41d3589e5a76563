"""Session-level messages both ways against impacket's smb3structs: requests impacket builds parse
with our parsers to the same field values, and our responses load in impacket's response
structures with the values we wrote. Run by ctest: /usr/bin/python3 this.py <smb_codec_probe>."""
import struct
import sys

from impacket import smb3structs as s

import probe_client

failures = []
# This impacket names no constant for the signing-capabilities context.
SIGNING_CAPABILITIES = 0x0008


def expect(what, got, want):
    if got != want:
        failures.append('%s: got %r, want %r' % (what, got, want))


def negotiate_requests():
    plain = s.SMB2Negotiate()
    plain['SecurityMode'] = 1
    plain['Capabilities'] = 0x7F
    plain['ClientGuid'] = bytes(range(16))
    plain['Dialects'] = [0x0202, 0x0210, 0x0300, 0x0302]
    plain['DialectCount'] = 4
    plain['ClientStartTime'] = struct.pack('<Q', 0x01DC5F0012345678)

    with_contexts = s.SMB2Negotiate()
    with_contexts['SecurityMode'] = 1
    with_contexts['Capabilities'] = 0x44
    with_contexts['ClientGuid'] = b'G' * 16
    with_contexts['Dialects'] = [0x0202, 0x0311]
    with_contexts['DialectCount'] = 2
    preauth = s.SMB2PreAuthIntegrityCapabilities()
    preauth['HashAlgorithmCount'] = 1
    preauth['SaltLength'] = 32
    preauth['HashAlgorithms'] = b'\x01\x00'
    preauth['Salt'] = b'S' * 32
    ctx = s.SMB2NegotiateContext()
    ctx['ContextType'] = s.SMB2_PREAUTH_INTEGRITY_CAPABILITIES
    ctx['Data'] = preauth.getData()
    ctx['DataLength'] = len(ctx['Data'])
    contexts = ctx.getData()
    # 3.1.1: NegotiateContextOffset, NegotiateContextCount and Reserved2 in place of ClientStartTime.
    offset = 64 + 36 + 2 * 2
    offset = (offset + 7) // 8 * 8
    with_contexts['ClientStartTime'] = struct.pack('<IHH', offset, 1, 0)
    with_contexts['Padding'] = b'\x00' * (offset - 64 - 36 - 4)
    with_contexts['NegotiateContextList'] = contexts
    return [plain, with_contexts]


def main(probe):
    negs = negotiate_requests()
    setup = s.SMB2SessionSetup()
    setup['Flags'] = 0
    setup['SecurityMode'] = 1
    setup['Capabilities'] = 1
    setup['Channel'] = 0
    setup['PreviousSessionId'] = 0x1122334455
    setup['Buffer'] = b'\x60\x48\x06\x06\x2b\x06\x01\x05\x05\x02' * 7
    setup['SecurityBufferLength'] = len(setup['Buffer'])
    setup['SecurityBufferOffset'] = 0x58
    tree = s.SMB2TreeConnect()
    tree['Buffer'] = '\\\\127.0.0.1\\Drive Ü'.encode('utf-16-le')
    tree['PathLength'] = len(tree['Buffer'])
    tree['PathOffset'] = 0x48

    token = bytes(range(74))
    salt = bytes(range(100, 132))
    guid = bytes(range(0xE0, 0xF0))
    lines = ['parse-negotiate ' + n.getData().hex() for n in negs]
    lines += ['parse-session-setup ' + setup.getData().hex(), 'parse-tree-connect ' + tree.getData().hex()]
    lines += ['write-negotiate dialect=%d server_guid=%s max_read=1048576 max_write=1048576 system_time=%d '
              'server_start_time=%d token=%s salt=%s' % (d, guid.hex(), 0x01DC5F0000000000, 0x01DC5E0000000000,
                                                         token.hex(), salt.hex()) for d in (0x0311, 0x0302)]
    lines += ['write-session-setup session_flags=1 token=' + token.hex()]
    lines += ['write-tree-connect share_type=1 maximal_access=%d' % 0x001F01FF]
    answers = probe_client.run(probe, lines)

    for n, answer in zip(negs, answers[0:2]):
        f = probe_client.fields(answer)
        expect('negotiate error', f.get('error'), None)
        expect('dialects', f.get('dialects'), ','.join(str(d) for d in n['Dialects']))
        expect('dialect_count', int(f['dialect_count']), n['DialectCount'])
        expect('security_mode', int(f['security_mode']), n['SecurityMode'])
        expect('capabilities', int(f['capabilities']), n['Capabilities'])
        expect('client_guid', bytes.fromhex(f['client_guid']), n['ClientGuid'])
        expect('client_start_time', int(f['client_start_time']), struct.unpack('<Q', n['ClientStartTime'])[0])

    f = probe_client.fields(answers[2])
    expect('session setup error', f.get('error'), None)
    for ours, theirs in [('flags', 'Flags'), ('security_mode', 'SecurityMode'), ('capabilities', 'Capabilities'),
                         ('channel', 'Channel'), ('security_buffer_offset', 'SecurityBufferOffset'),
                         ('security_buffer_length', 'SecurityBufferLength'),
                         ('previous_session_id', 'PreviousSessionId')]:
        expect('session setup ' + ours, int(f[ours]), setup[theirs])
    expect('security_buffer', bytes.fromhex(f['security_buffer']), setup['Buffer'])

    f = probe_client.fields(answers[3])
    expect('tree connect error', f.get('error'), None)
    expect('path', bytes.fromhex(f['path']).decode('utf-8'), '\\\\127.0.0.1\\Drive Ü')
    expect('path_length', int(f['path_length']), tree['PathLength'])

    for dialect, answer in zip((0x0311, 0x0302), answers[4:6]):
        raw = bytes.fromhex(answer)
        r = s.SMB2Negotiate_Response(raw)
        expect('negotiate StructureSize', r['StructureSize'], 65)
        expect('DialectRevision', r['DialectRevision'], dialect)
        expect('SecurityMode', r['SecurityMode'], 1)
        expect('Capabilities', r['Capabilities'], 7)
        expect('ServerGuid', r['ServerGuid'], guid)
        expect('MaxReadSize', r['MaxReadSize'], 1048576)
        expect('MaxWriteSize', r['MaxWriteSize'], 1048576)
        expect('MaxTransactSize', r['MaxTransactSize'], 1048576)
        expect('SystemTime', r['SystemTime'], 0x01DC5F0000000000)
        expect('SecurityBufferOffset', r['SecurityBufferOffset'], 128)
        expect('SecurityBufferLength', r['SecurityBufferLength'], len(token))
        expect('token', raw[r['SecurityBufferOffset'] - 64:][:len(token)], token)
        if dialect == 0x0311:
            expect('NegotiateContextCount', r['NegotiateContextCount'], 2)
            at = r['NegotiateContextOffset'] - 64
            seen = []
            for _ in range(2):
                c = s.SMB2NegotiateContext(raw[at:])
                seen.append((c['ContextType'], c['DataLength']))
                if c['ContextType'] == s.SMB2_PREAUTH_INTEGRITY_CAPABILITIES:
                    # impacket's context takes every byte after it as its data; cut it at DataLength.
                    p = s.SMB2PreAuthIntegrityCapabilities(c['Data'][:c['DataLength']])
                    expect('HashAlgorithmCount', p['HashAlgorithmCount'], 1)
                    # impacket reads the algorithm list and the salt as one field.
                    expect('algorithms and salt', p['HashAlgorithms'] + p['Salt'], b'\x01\x00' + salt)
                at += 8 + c['DataLength']
                at = (at + 64 + 7) // 8 * 8 - 64
            expect('contexts', seen, [(s.SMB2_PREAUTH_INTEGRITY_CAPABILITIES, 38), (SIGNING_CAPABILITIES, 4)])
        else:
            expect('NegotiateContextCount', r['NegotiateContextCount'], 0)
            expect('NegotiateContextOffset', r['NegotiateContextOffset'], 0)
            expect('ends with the token', len(raw), 64 + len(token))

    r = s.SMB2SessionSetup_Response(bytes.fromhex(answers[6]))
    expect('SessionFlags', r['SessionFlags'], 1)
    expect('SecurityBufferOffset', r['SecurityBufferOffset'], 72)
    expect('Buffer', r['Buffer'], token)
    r = s.SMB2TreeConnect_Response(bytes.fromhex(answers[7]))
    expect('TreeConnect StructureSize', r['StructureSize'], 16)
    expect('ShareType', r['ShareType'], 1)
    expect('MaximalAccess', r['MaximalAccess'], 0x001F01FF)

    for f in failures:
        print(f)
    print('%d session-level messages checked, %d differences' % (len(answers), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
