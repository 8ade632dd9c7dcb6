#!/usr/bin/env python3
"""`make run` with nothing to rebuild says nothing before the game starts.

Checks the three sources of chatter it had: the dependency check prints nothing when every package is
present; the include check of a library does not run again when CMake configures anew with nothing changed;
the Makefile's filter drops the build tool's "nothing happened" lines and keeps a failing build failing.
Usage: quiet_rebuild_test.py SOURCE_DIR WORK_DIR
"""

import pathlib
import shutil
import subprocess
import sys

source = pathlib.Path(sys.argv[1]).resolve()
work = pathlib.Path(sys.argv[2]).resolve()
failures = []


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


# 1. The dependency check on a machine that has every package.
deps = run(['bash', str(source / 'tools' / 'install-deps.sh'), '--check'])
if deps.returncode == 0 and (deps.stdout.strip() or deps.stderr.strip()):
    failures.append('install-deps.sh printed with nothing missing: ' + (deps.stdout + deps.stderr).strip())

# 2. A small project with one checked library, configured and built twice.
if work.exists():
    shutil.rmtree(work)
project = work / 'project'
project.mkdir(parents=True)
(project / 'cmake').mkdir()
for name in ('KovratIncludeCheck.cmake', 'KovratLinkRules.cmake'):
    shutil.copy(source / 'cmake' / name, project / 'cmake')
(project / 'lib.cpp').write_text('#include <vector>\nint value() { return 1; }\n')
(project / 'CMakeLists.txt').write_text(
    'cmake_minimum_required(VERSION 3.25)\n'
    'project(quiet LANGUAGES CXX)\n'
    'include("${PROJECT_SOURCE_DIR}/cmake/KovratLinkRules.cmake")\n'
    'add_library(checked STATIC "${CMAKE_CURRENT_SOURCE_DIR}/lib.cpp")\n'
    'kovrat_link_rule(checked TARGET checked HEADERS checked)\n')
tree = work / 'tree'
for attempt in range(2):
    configure = run(['cmake', '-S', str(project), '-B', str(tree), '-G', 'Ninja'])
    if configure.returncode != 0:
        failures.append('configure failed: ' + configure.stdout + configure.stderr)
        break
    build = run(['cmake', '--build', str(tree)])
    if build.returncode != 0:
        failures.append('build failed: ' + build.stdout + build.stderr)
        break
    checked = 'Checking the includes of checked' in build.stdout
    if attempt == 0 and not checked:
        failures.append('the first build ran no include check:\n' + build.stdout)
    if attempt == 1 and checked:
        failures.append('a configure with nothing changed ran the include check again:\n' + build.stdout)

# 3. The Makefile's filter of the build's output.
makefile = (source / 'Makefile').read_text()
quiet = next((line.split(':=', 1)[1].strip() for line in makefile.splitlines() if line.startswith('QUIET_BUILD')), None)
if quiet is None:
    failures.append('the Makefile has no QUIET_BUILD filter')
else:
    chatter = '[0/2] Re-checking globbed directories...\nninja: no work to do.\n[1/3] Building CXX object a.o\n'
    kept = run(['bash', '-o', 'pipefail', '-c', f'printf %s "$0" | {quiet}', chatter])
    if kept.stdout != '[1/3] Building CXX object a.o\n':
        failures.append('the filter kept or dropped the wrong lines: ' + repr(kept.stdout))
    failing = run(['bash', '-o', 'pipefail', '-c', f'(echo broken; exit 1) | {quiet}'])
    if failing.returncode == 0:
        failures.append('a failing build passed through the filter as a success')

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
