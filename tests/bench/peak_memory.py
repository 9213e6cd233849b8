"""Peak memory of a Windows program run under Wine: the peak working set Windows would report
for its process (Wine reports the Unix process's high-water resident set, VmHWM), read at the
moment the process ends.

Read from outside because the process is gone by the time any Windows parent could ask. The
process is traced (ptrace) only to be stopped on its way out, before its memory is released.
The resident set of the Unix process is what counts: Wine's own loader and DLLs, like any
program's, are in it; a process the program starts is not. Earlier stages of the `wine` start
(the shell wrapper, the loader before it re-executes itself) peak higher than small programs
and are not the program's, so the high-water mark of the whole process (wait4's ru_maxrss)
would hide the program's own figure."""
import ctypes
import os
import subprocess

_libc = ctypes.CDLL(None, use_errno=True)
_libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
_libc.ptrace.restype = ctypes.c_long

PTRACE_TRACEME = 0
PTRACE_CONT = 7
PTRACE_SETOPTIONS = 0x4200
PTRACE_O_TRACEEXEC = 0x10
PTRACE_O_TRACEEXIT = 0x40
PTRACE_EVENT_EXEC = 4
PTRACE_EVENT_EXIT = 6


def _ptrace(request, pid, data=0):
    if _libc.ptrace(request, pid, None, ctypes.c_void_p(data)) == -1:
        error = ctypes.get_errno()
        raise OSError(error, "ptrace(%d) on %d: %s" % (request, pid, os.strerror(error)))


def _trace_me():
    _ptrace(PTRACE_TRACEME, 0)


def _high_water_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise OSError("no VmHWM for process %d" % pid)


def peak_working_set_kib(command, env):
    """Runs `command` (setarch -R wine PROGRAM ...) to its end; returns (exit status, peak in
    KiB of the process's last image, the Windows program)."""
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=_trace_me)
    pid = process.pid
    peak = None
    try:
        _, status = os.waitpid(pid, 0)  # stopped at its first exec
        _ptrace(PTRACE_SETOPTIONS, pid, PTRACE_O_TRACEEXEC | PTRACE_O_TRACEEXIT)
        _ptrace(PTRACE_CONT, pid)
        while True:
            _, status = os.waitpid(pid, 0)
            if os.WIFEXITED(status) or os.WIFSIGNALED(status):
                break
            event = status >> 16
            signal = 0
            if event == PTRACE_EVENT_EXIT:
                peak = _high_water_kib(pid)
            elif event != PTRACE_EVENT_EXEC:
                signal = os.WSTOPSIG(status)  # a signal for the program: pass it on
            _ptrace(PTRACE_CONT, pid, signal)
    except BaseException:
        process.kill()
        process.wait()
        raise
    process.returncode = os.waitstatus_to_exitcode(status)
    if peak is None:
        raise OSError("process %d ended without an exit stop" % pid)
    return process.returncode, peak
