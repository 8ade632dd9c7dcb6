#!/usr/bin/env python3
"""Refuses a Latin-1 string or character literal that holds a non-ASCII character.

The sources are UTF-8, so such a literal holds the bytes of the UTF-8 text read one by one as Latin-1
characters: a comparison with it never matches Turkish text. Turkish text is compared with UTF-8 literals
(QStringLiteral or u""). Usage: check_latin1_literals.py ROOT [FOLDER...] (folders default to src and server).
Prints every offending literal as path:line and exits 1 when there is one.
"""

import pathlib
import re
import sys

STRING = r'"(?:[^"\\\n]|\\.)*"'
CHARACTER = r"'(?:[^'\\\n]|\\.)*'"
PATTERNS = [
    # QLatin1String("..."), QLatin1StringView("..."), QLatin1Char('.'), QLatin1Literal("...")
    re.compile(r'\bQLatin1(?:String|StringView|Literal|Char)\s*[({]\s*(' + STRING + '|' + CHARACTER + ')'),
    # QString::fromLatin1("..."), QByteArray-free spellings included
    re.compile(r'\bfromLatin1\s*\(\s*(' + STRING + ')'),
    # "..."_L1
    re.compile(r'(' + STRING + r')\s*_L1\b'),
]
SUFFIXES = {'.cpp', '.h', '.hpp', '.cc', '.in'}


def offences(root, folders):
    found = []
    for folder in folders:
        for path in sorted((root / folder).rglob('*')):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            text = path.read_text(encoding='utf-8', errors='replace')
            for pattern in PATTERNS:
                for match in pattern.finditer(text):
                    if any(ord(c) > 127 for c in match.group(1)):
                        line = text.count('\n', 0, match.start()) + 1
                        found.append(f'{path.relative_to(root)}:{line}: {match.group(0)}')
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    folders = argv[2:] or ['src', 'server']
    found = offences(root, folders)
    for line in found:
        print(line)
    if found:
        print(f'{len(found)} Latin-1 literal(s) hold non-ASCII text; use QStringLiteral or u"" instead.')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
