"""Runs smb_codec_probe once for a list of command lines and gives back its answers, each parsed
into a dict of fields (bytes fields stay hex text) or the error text."""
import subprocess


def run(probe, lines):
    done = subprocess.run([probe], input='\n'.join(lines) + '\n', capture_output=True, text=True, check=True)
    return done.stdout.splitlines()


def fields(answer):
    if answer.startswith('error: '):
        return {'error': answer[len('error: '):]}
    return dict(word.split('=', 1) for word in answer.split())
