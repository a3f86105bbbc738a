"""Closes the session, from Python with ctypes.

    python3 close_session.py LIBRARY

LIBRARY is the path of libValdrin.so (or of Valdrin.dll of Python's own
processor). The export is cdecl: load it with ctypes.CDLL, not WinDLL.

The library writes its report to file descriptor 2, not through sys.stderr,
so contextlib.redirect_stderr does not see it. close_session() points
descriptor 2 at a temporary file for the call and gives back what the library
wrote there. Descriptor 2 is the process's own: while it is redirected, what
other threads write to stderr lands in the file too. On Windows the DLL
writes to the standard error handle as it is at the call, which Python's C
runtime sets with os.dup2 on descriptor 2 in a console program; a parent
process (subprocess with stderr=subprocess.PIPE) or the debug output always
has the report.
"""
import ctypes
import os
import sys
import tempfile


def load(path):
    # By its full path: a relative one would be looked for on the system's
    # search path (Windows), not from the current folder.
    library = ctypes.CDLL(os.path.abspath(path))
    function = library.Valdrin_API_closeTramok
    function.argtypes = [ctypes.POINTER(ctypes.c_int)]
    function.restype = ctypes.c_int
    return function


def close_session(function):
    """Calls the export; gives (status, returnCode, report)."""
    return_code = ctypes.c_int(0)
    sys.stderr.flush()
    with tempfile.TemporaryFile() as report_file:
        saved = os.dup(2)
        os.dup2(report_file.fileno(), 2)
        try:
            status = function(ctypes.byref(return_code))
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        report_file.seek(0)
        report = report_file.read().decode("utf-8", "replace")
    return status, return_code.value, report


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: close_session.py LIBRARY")
    status, return_code, report = close_session(load(sys.argv[1]))
    if status != 0:
        print("the call failed; the library reported:")
        print(report, end="")
        return 1
    print("returnCode:", return_code)
    return 0


if __name__ == "__main__":
    sys.exit(main())
