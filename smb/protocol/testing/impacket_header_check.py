"""Headers our writer produces, parsed by impacket's SMB2Packet: every field must read back as
written. Run by ctest as: /usr/bin/python3 impacket_header_check.py <smb_codec_probe>."""
import sys

from impacket import smb3structs

import probe_client

ASYNC = 0x00000002

# (fields given to our writer); impacket reads offset 32 as Reserved and TreeID in every form.
CASES = [
    dict(command=0x00, credits=1),
    dict(credit_charge=1, status=0xC0000016, command=0x01, credits=31, flags=0x00000001, message_id=1,
         session_id=0x0000400000000011, signature='00' * 16),
    dict(credit_charge=2, command=0x05, credits=256, flags=0x0000000D, next_command=0x68,
         message_id=0x1817161514131211, reserved=0xFEFF, tree_id=0x08070605, session_id=0x2827262524232221,
         signature=''.join('%02x' % b for b in range(0xA0, 0xB0))),
    dict(status=0x00000103, command=0x0F, credits=1, flags=ASYNC | 0x1, message_id=77,
         async_id=0x0807060504030201, session_id=5, signature='ff' * 16),
    dict(command=0x12, credits=0, flags=0x1, message_id=0xFFFFFFFFFFFFFFFF, tree_id=0xFFFFFFFF,
         session_id=0xFFFFFFFFFFFFFFFF),
]


def main():
    lines = ['write-header ' + ' '.join('%s=%s' % (k, v) for k, v in case.items()) for case in CASES]
    answers = probe_client.run(sys.argv[1], lines)
    failures = []
    for case, answer in zip(CASES, answers, strict=True):
        raw = bytes.fromhex(answer)
        if len(raw) != 64:
            failures.append('%r: %d bytes written' % (case, len(raw)))
            continue
        p = smb3structs.SMB2Packet(raw)
        want = {
            'StructureSize': 64,
            'CreditCharge': case.get('credit_charge', 0),
            'Status': case.get('status', 0),
            'Command': case['command'],
            'CreditRequestResponse': case.get('credits', 0),
            'Flags': case.get('flags', 0),
            'NextCommand': case.get('next_command', 0),
            'MessageID': case.get('message_id', 0),
            'SessionID': case.get('session_id', 0),
            'Signature': bytes.fromhex(case.get('signature', '00' * 16)),
        }
        if 'async_id' in case:
            want['Reserved'] = case['async_id'] & 0xFFFFFFFF
            want['TreeID'] = case['async_id'] >> 32
        else:
            want['Reserved'] = case.get('reserved', 0)
            want['TreeID'] = case.get('tree_id', 0)
        if raw[:4] != b'\xfeSMB':
            failures.append('%r: protocol id %s' % (case, raw[:4].hex()))
        for field, value in want.items():
            if p[field] != value:
                failures.append('%r: %s is %r, wrote %r' % (case, field, p[field], value))
    for f in failures:
        print(f)
    print('%d headers checked, %d differences' % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
