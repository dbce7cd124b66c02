# Kestrin's check of the Python interpreter. Kestrin runs this script at every start, once it has
# loaded the profile's configuration, and again after Configuration > Set Python Path, with the
# interpreter that python/pythonInstallationPath names. Like every script the program starts, it
# runs inside ___INIT.py: reaching it already shows that the interpreter started the program's
# script modules and that they connected back to Kestrin. It then checks the version and the
# standard modules that the program's other scripts import, and ends with exit code 0 when they
# are there; any other end fails the check. What it prints goes to the program's script console.
import importlib
import sys

if sys.version_info < (3,):
    print('Kestrin runs its scripts with Python 3; this interpreter is ' + sys.version)
    sys.exit(1)

missing = []
for name in ('json', 'keyword', 're', 'tempfile'):
    try:
        importlib.import_module(name)
    except ImportError:
        missing.append(name)
if missing:
    print('This interpreter lacks the standard modules ' + ', '.join(missing) + ', which Kestrin\'s scripts use')
    sys.exit(1)
