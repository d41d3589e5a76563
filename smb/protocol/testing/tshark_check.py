"""tshark dissects messages our codecs encode without a malformed packet or an expert error: one
response per command the server answers (both NEGOTIATE forms among them), each behind our header
and our Direct-TCP frame, made into a capture with text2pcap. Run by ctest:
/usr/bin/python3 this.py <smb_codec_probe>."""
import os
import subprocess
import sys
import tempfile

import probe_client

SERVER_TO_CLIENT = 0x1
FILE_ID = bytes(range(1, 17)).hex()
TOKEN = ('6048' + '06062b0601050502' + 'a03e303ca00e300c060a2b06010401823702020aa22a04284e544c4d53535000'
         '01000000978208e2000000000000000000000000000000000a0063450000000f')
SALT = bytes(range(32)).hex()

# (command, status, body probe line)
TABLE = [
    (0x00, 0, 'write-negotiate dialect=785 max_read=1048576 max_write=1048576 system_time=133500000000000000 '
              'server_start_time=133400000000000000 server_guid=%s token=%s salt=%s' % ('11' * 16, TOKEN, SALT)),
    (0x00, 0, 'write-negotiate dialect=770 max_read=1048576 max_write=1048576 system_time=133500000000000000 '
              'server_start_time=133400000000000000 server_guid=%s token=%s' % ('11' * 16, TOKEN)),
    (0x01, 0, 'write-session-setup session_flags=0 token=a1073005a0030a0100'),
    (0x03, 0, 'write-tree-connect share_type=1 maximal_access=2032127'),
    (0x05, 0, 'write-create CreateAction=1 CreationTime=133500000000000000 LastWriteTime=133500000000000000 '
              'EndOfFile=5 AllocationSize=4096 FileAttributes=128 FileID=%s' % FILE_ID),
    (0x06, 0, 'write-close Flags=0'),
    (0x08, 0, 'write-read data=68656c6c6f'),
    (0x09, 0, 'write-write Count=5'),
    (0x0B, 0, 'write-ioctl CtlCode=1310840 FileID=%s output=%s' % (FILE_ID, '00' * 32)),
    (0x0E, 0, 'write-output-buffer buffer='),
    (0x0F, 0x0000010C, 'write-output-buffer'),
    (0x10, 0, 'write-output-buffer buffer=%s' % ('00' * 24)),
    (0x11, 0, 'write-set-info'),
    (0x02, 0, 'write-four-byte'),
    (0x04, 0, 'write-four-byte'),
    (0x07, 0, 'write-four-byte'),
    (0x0A, 0, 'write-four-byte'),
    (0x0D, 0, 'write-four-byte'),
    (0x05, 0xC0000034, 'write-error'),
]


def main(probe):
    bodies = probe_client.run(probe, [line for _, _, line in TABLE])
    headers = probe_client.run(probe, ['write-header command=%d status=%d credits=1 flags=%d message_id=%d '
                                       'session_id=%d tree_id=%d' % (cmd, status, SERVER_TO_CLIENT, i, 0x4000001 if cmd
                                                                     else 0, 1 if cmd >= 5 else 0)
                                       for i, (cmd, status, _) in enumerate(TABLE)])
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, 'messages.txt')
        with open(dump, 'w') as f:
            for header, body in zip(headers, bodies, strict=True):
                if body.startswith('error') or header.startswith('error'):
                    print('the probe refused a message:', header, body)
                    return 1
                message = bytes.fromhex(header + body)
                frame = bytes([0, len(message) >> 16 & 0xFF, len(message) >> 8 & 0xFF, len(message) & 0xFF]) + message
                f.write('000000 ' + ' '.join('%02x' % b for b in frame) + '\n')
        capture = os.path.join(tmp, 'messages.pcap')
        subprocess.run(['text2pcap', '-q', '-T', '445,50000', dump, capture], check=True)
        listed = subprocess.run(['tshark', '-n', '-r', capture, '-T', 'fields', '-e', 'frame.number', '-e',
                                 'smb2.cmd', '-e', '_ws.malformed', '-e', '_ws.expert.severity', '-e',
                                 '_ws.expert.message'], capture_output=True, text=True, check=True).stdout
    bad = []
    seen = 0
    for line in listed.splitlines():
        cols = line.split('\t') + [''] * 5
        number, cmd, malformed, severity, message = cols[:5]
        if cmd:
            seen += 1
        # 8388608 is the error severity (PI_ERROR), 6291456 a warning; both are faults of a codec.
        severities = [int(x) for x in severity.split(',') if x]
        if malformed or not cmd or any(s >= 6291456 for s in severities):
            bad.append('frame %s (command %s): %s %s' % (number, cmd or '-', malformed, message))
    for b in bad:
        print(b)
    print('%d messages dissected, %d with faults' % (seen, len(bad)))
    return 1 if bad or seen != len(TABLE) else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
