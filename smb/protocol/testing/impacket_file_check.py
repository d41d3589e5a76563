"""File, directory and information messages both ways against impacket's smb3structs: requests it
builds parse with our parsers to the same field values (our probe names them as impacket does),
and our responses load in its response structures with the values we wrote. Run by ctest:
/usr/bin/python3 this.py <smb_codec_probe>."""
import struct
import sys

from impacket import smb3structs as s

import probe_client

failures = []
FILE_ID = bytes(range(1, 17))


def expect(what, got, want):
    if got != want:
        failures.append('%s: got %r, want %r' % (what, got, want))


def same_fields(what, ours, theirs):
    """Every field our probe answered, against impacket's value of the same name."""
    if 'error' in ours:
        failures.append('%s: %s' % (what, ours['error']))
        return
    # Read back from impacket's own bytes, so fields left at their defaults have values too.
    theirs = type(theirs)(theirs.getData())
    for name, value in ours.items():
        if name[0].islower():
            continue  # a buffer, compared by the caller
        want = theirs[name]
        if hasattr(want, 'getData'):
            want = want.getData()
        got = bytes.fromhex(value) if isinstance(want, bytes) else int(value)
        expect('%s %s' % (what, name), got, want)


def context(name, data, next_offset=0):
    c = s.SMB2CreateContext()
    c['Next'] = next_offset
    c['NameOffset'] = 16
    c['NameLength'] = len(name)
    c['Reserved'] = 0
    c['DataOffset'] = (16 + len(name) + 7) // 8 * 8 if data else 0
    c['DataLength'] = len(data)
    pad = (c['DataOffset'] - 16 - len(name)) if data else 0
    c['Buffer'] = name + b'\0' * pad + data
    return c.getData()


def requests():
    aapl = struct.pack('<IIQQ', 1, 0, 7, 7)
    first = context(b'MxAc', b'')
    first += b'\0' * ((8 - len(first) % 8) % 8)
    chain = context(b'MxAc', b'', len(first)) + first[len(context(b'MxAc', b'')):] + context(b'AAPL', aapl)
    create = s.SMB2Create()
    name = 'Folder\\Résumé.txt'.encode('utf-16-le')
    create['SecurityFlags'] = 0
    create['RequestedOplockLevel'] = 0
    create['ImpersonationLevel'] = 2
    create['SmbCreateFlags'] = 0
    create['DesiredAccess'] = 0x0012019F
    create['FileAttributes'] = 0x80
    create['ShareAccess'] = 7
    create['CreateDisposition'] = 3
    create['CreateOptions'] = 0x40
    create['NameOffset'] = 0x78
    create['NameLength'] = len(name)
    pad = (8 - (56 + len(name)) % 8) % 8
    create['CreateContextsOffset'] = 0x78 + len(name) + pad
    create['CreateContextsLength'] = len(chain)
    create['Buffer'] = name + b'\0' * pad + chain

    read = s.SMB2Read()
    read['Padding'] = 0x50
    read['Length'] = 65536
    read['Offset'] = 1 << 33
    read['FileID'] = FILE_ID
    read['MinimumCount'] = 1
    read['Channel'] = 0
    read['RemainingBytes'] = 0

    write = s.SMB2Write()
    write['DataOffset'] = 0x70
    write['Offset'] = 12345
    write['FileID'] = FILE_ID
    write['Buffer'] = bytes(range(256)) * 16
    write['Length'] = len(write['Buffer'])
    write['Flags'] = 0

    ioctl = s.SMB2Ioctl()
    ioctl['CtlCode'] = 0x001440F2
    ioctl['FileID'] = FILE_ID
    ioctl['InputOffset'] = 0x78
    ioctl['Buffer'] = b'K' * 24 + struct.pack('<II', 1, 0) + struct.pack('<QQII', 0, 0, 4096, 0)
    ioctl['InputCount'] = len(ioctl['Buffer'])
    ioctl['MaxInputResponse'] = 0
    ioctl['MaxOutputResponse'] = 12
    ioctl['Flags'] = 1

    qd = s.SMB2QueryDirectory()
    qd['FileInformationClass'] = 0x25
    qd['Flags'] = 0x01
    qd['FileIndex'] = 0
    qd['FileID'] = FILE_ID
    qd['Buffer'] = '*.txt'.encode('utf-16-le')
    qd['FileNameLength'] = len(qd['Buffer'])
    qd['FileNameOffset'] = 0x60
    qd['OutputBufferLength'] = 65536

    cn = s.SMB2ChangeNotify()
    cn['Flags'] = 1
    cn['OutputBufferLength'] = 4096
    cn['FileID'] = FILE_ID
    cn['CompletionFilter'] = 0x17

    qi = s.SMB2QueryInfo()
    qi['InfoType'] = 1
    qi['FileInfoClass'] = 0x12
    qi['OutputBufferLength'] = 4096
    qi['InputBufferOffset'] = 0x68
    qi['InputBufferLength'] = 0
    qi['AdditionalInformation'] = 0
    qi['Flags'] = 0
    qi['FileID'] = FILE_ID
    qi['Buffer'] = b'\0'

    si = s.SMB2SetInfo()
    si['InfoType'] = 1
    si['FileInfoClass'] = 0x0A
    si['Buffer'] = struct.pack('<BxxxxxxxQI', 1, 0, 8) + 'b.txt'.encode('utf-16-le')[:8]
    si['BufferLength'] = len(si['Buffer'])
    si['BufferOffset'] = 0x60
    si['AdditionalInformation'] = 0
    si['FileID'] = FILE_ID
    return dict(create=(create, name, [(b'MxAc', b''), (b'AAPL', aapl)]), read=read, write=write, ioctl=ioctl,
                qd=qd, cn=cn, qi=qi, si=si), aapl


def main(probe):
    req, aapl = requests()
    lines = ['parse-create ' + req['create'][0].getData().hex(), 'parse-read ' + req['read'].getData().hex(),
             'parse-write ' + req['write'].getData().hex(), 'parse-ioctl ' + req['ioctl'].getData().hex(),
             'parse-query-directory ' + req['qd'].getData().hex(), 'parse-change-notify ' + req['cn'].getData().hex(),
             'parse-query-info ' + req['qi'].getData().hex(), 'parse-set-info ' + req['si'].getData().hex()]
    output = bytes(range(40))
    lines += ['write-create CreateAction=2 CreationTime=%d LastWriteTime=%d EndOfFile=5 AllocationSize=4096 '
              'FileAttributes=128 FileID=%s aapl=%s' % (0x01DC5F0000000001, 0x01DC5F0000000002, FILE_ID.hex(),
                                                        aapl.hex()),
              'write-read data=' + output.hex(), 'write-write Count=4096',
              'write-ioctl CtlCode=%d FileID=%s output=%s' % (0x00140078, FILE_ID.hex(), output[:32].hex()),
              'write-close Flags=1 CreationTime=77 EndofFile=9 FileAttributes=16',
              'write-output-buffer buffer=' + output.hex(), 'write-output-buffer', 'write-set-info']
    answers = probe_client.run(probe, lines)
    a = [probe_client.fields(x) for x in answers[:8]]

    create, name, contexts = req['create']
    same_fields('create', a[0], create)
    expect('create name', bytes.fromhex(a[0].get('name', '')), name)
    expect('create contexts', a[0].get('contexts'), ','.join(n.hex() + ':' + d.hex() for n, d in contexts))
    same_fields('read', a[1], req['read'])
    same_fields('write', a[2], req['write'])
    expect('write data', bytes.fromhex(a[2].get('data', '')), req['write']['Buffer'])
    same_fields('ioctl', a[3], req['ioctl'])
    expect('ioctl input', bytes.fromhex(a[3].get('input', '')), req['ioctl']['Buffer'])
    same_fields('query directory', a[4], req['qd'])
    expect('pattern', bytes.fromhex(a[4].get('name', '')), req['qd']['Buffer'])
    same_fields('change notify', a[5], req['cn'])
    same_fields('query info', a[6], req['qi'])
    same_fields('set info', a[7], req['si'])
    expect('set info buffer', bytes.fromhex(a[7].get('buffer', '')), req['si']['Buffer'])

    raw = bytes.fromhex(answers[8])
    r = s.SMB2Create_Response(raw)
    expect('create response FileID', r['FileID'].getData(), FILE_ID)
    for field, want in [('StructureSize', 89), ('OplockLevel', 0), ('CreateAction', 2),
                        ('CreationTime', 0x01DC5F0000000001), ('LastWriteTime', 0x01DC5F0000000002),
                        ('EndOfFile', 5), ('AllocationSize', 4096), ('FileAttributes', 0x80),
                        ('CreateContextsOffset', 152)]:
        expect('create response ' + field, r[field], want)
    c = s.SMB2CreateContext(raw[r['CreateContextsOffset'] - 64:])
    expect('reply context name', c['Buffer'][:c['NameLength']], b'AAPL')
    expect('reply context offsets', (c['Next'], c['NameOffset'], c['DataOffset'], c['DataLength']), (0, 16, 24, 52))
    expect('create response length', r['CreateContextsLength'], 24 + 52)

    r = s.SMB2Read_Response(bytes.fromhex(answers[9]))
    expect('read response', (r['StructureSize'], r['DataOffset'], r['DataLength'], r['Buffer']), (17, 80, 40, output))
    r = s.SMB2Write_Response(bytes.fromhex(answers[10]))
    expect('write response', (r['StructureSize'], r['Count'], r['Remaining']), (17, 4096, 0))
    r = s.SMB2Ioctl_Response(bytes.fromhex(answers[11]))
    expect('ioctl response', (r['StructureSize'], r['CtlCode'], r['FileID'].getData(), r['OutputOffset'],
                              r['OutputCount'], r['Buffer'][:32]), (49, 0x00140078, FILE_ID, 112, 32, output[:32]))
    r = s.SMB2Close_Response(bytes.fromhex(answers[12]))
    expect('close response', (r['StructureSize'], r['Flags'], r['CreationTime'], r['EndofFile'], r['FileAttributes']),
           (60, 1, 77, 9, 16))
    r = s.SMB2QueryInfo_Response(bytes.fromhex(answers[13]))
    expect('query info response', (r['StructureSize'], r['OutputBufferOffset'], r['OutputBufferLength'], r['Buffer']),
           (9, 72, 40, output))
    r = s.SMB2ChangeNotify_Response(bytes.fromhex(answers[14]))
    expect('notify response', (r['StructureSize'], r['OutputBufferOffset'], r['OutputBufferLength']), (9, 72, 0))
    r = s.SMB2SetInfo_Response(bytes.fromhex(answers[15]))
    expect('set info response', r['StructureSize'], 2)

    for f in failures:
        print(f)
    print('%d file and information messages checked, %d differences' % (len(answers), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
