"""smbtorture against the test server program: every line of smb/server/testing/torture/expected-pass
must pass, each against a fresh server over a fresh tmpfs share. Both lists are checked for form
first (a known-fail line says why; no case is in both).
Run by ctest: /usr/bin/python3 this.py <pelk_smb_test_server> [expected-pass|known-fail]
(known-fail is for trying those lines by hand; it reports, and fails on a case that now passes)."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'testing', 'peer'))
from smb_peer import Expectations, served_share, smbtorture  # noqa: E402

LISTS = os.path.join(here, '..', 'testing', 'torture')
REASONS = ('by design', 'fails against smbd here too')
SIGNINGS = ('sign', 'plain')


def read_list(name, expect):
    """The cases of one list as (suite, dialect, signing, extra args); malformed lines are failures."""
    cases = []
    with open(os.path.join(LISTS, name)) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            where = '%s:%d' % (name, number)
            case, _, reason = line.partition(' -- ')
            if name == 'known-fail':
                if not expect(where + ' gives a reason starting ' + ' or '.join(map(repr, REASONS)),
                              reason.startswith(REASONS), line):
                    continue
            elif not expect(where + ' has no reason (only known-fail lines do)', not reason, line):
                continue
            words = case.split()
            if not expect(where + ' reads SUITE DIALECT SIGNING [EXTRA-ARGS...]',
                          len(words) >= 3 and words[2] in SIGNINGS, line):
                continue
            cases.append((words[0], words[1], words[2], tuple(words[3:])))
    return cases


def main():
    program = sys.argv[1]
    run = sys.argv[2] if len(sys.argv) > 2 else 'expected-pass'
    expect = Expectations()
    lists = {name: read_list(name, expect) for name in ('expected-pass', 'known-fail')}
    both = set(lists['expected-pass']) & set(lists['known-fail'])
    expect('no case is both expected to pass and known to fail', not both, ', '.join(c[0] for c in sorted(both)))
    for suite, dialect, signing, extra in lists[run]:
        what = ' '.join((suite, dialect, signing) + extra)
        with served_share(program) as served:
            try:
                out, passed = smbtorture(served.port, suite, dialect, signing, extra, timeout=240)
            except Exception as e:  # a hung or missing smbtorture is this case's failure, not the run's end
                out, passed = repr(e), False
            if run == 'expected-pass':
                expect(what + ' passes', passed, out.strip()[-4000:] + '\n--- server log ---\n' + served.log_text()[-4000:])
            else:
                expect(what + ' still fails (move it to expected-pass)', not passed)
        print('%s: %s' % (what, 'passed' if passed else 'failed'), flush=True)
    expect.finish(run)


if __name__ == '__main__':
    main()
