"""Creates or removes the throwaway Wine prefix of one end-to-end test run.

    wine_prefix.py create PREFIX    fresh prefix, initialised, with a persistent wineserver
    wine_prefix.py remove PREFIX    stops its wineserver and deletes it

QUILLMORE_WINE names the loader to set it up with ("wine" by default), WINESERVER the server,
WINEARCH the kind of prefix, as for the tests.
"""
import os
import shutil
import subprocess
import sys


WINE = os.environ.get("QUILLMORE_WINE", "wine")
WINESERVER = os.environ.get("WINESERVER", "wineserver")


def wine_environment(prefix):
    env = dict(os.environ)
    env["WINEPREFIX"] = prefix
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko prompts while the prefix is set up.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return env


def stop_server(env):
    subprocess.run([WINESERVER, "-k"], env=env, stderr=subprocess.DEVNULL, check=False)
    subprocess.run([WINESERVER, "-w"], env=env, stderr=subprocess.DEVNULL, check=False)


def create(prefix):
    env = wine_environment(prefix)
    if os.path.isdir(prefix):
        stop_server(env)
        shutil.rmtree(prefix)
    os.makedirs(os.path.dirname(prefix) or ".", exist_ok=True)
    subprocess.run(["setarch", "-R", WINE, "wineboot", "-i"], env=env, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run([WINESERVER, "-w"], env=env, check=True, timeout=300)
    # A server that stays up spares every later wine call its start-up.
    # Its output must not hold the pipes that ctest waits on.
    subprocess.run([WINESERVER, "-p"], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    msiexec = os.path.join(prefix, "drive_c", "windows", "system32", "msiexec.exe")
    if not os.path.isfile(msiexec):
        sys.exit("wineboot left no " + msiexec)


def remove(prefix):
    if os.path.isdir(prefix):
        stop_server(wine_environment(prefix))
        shutil.rmtree(prefix)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("create", "remove"):
        sys.exit(__doc__)
    (create if sys.argv[1] == "create" else remove)(os.path.abspath(sys.argv[2]))
