#!/usr/bin/python3 -B
# SPDX-License-Identifier: GPL-3.0-or-later
"""secrets_test.py DEMO --inside ... | --self-test: the demo's passwords show nowhere but in the catalogue.

Runs the demo inside its test bed, and meanwhile reads the command line and the environment of every process of the
session and every file that is written. The self-test puts passwords in each of these places, where the same eyes have
to find them.
"""

import base64
import os
import resource
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "..", "scripts")]

from testbed_lib import catalogue, demo_desktop, leaks, processes  # noqa: E402

DEMO_SECONDS = 560
# What must have been looked at, or the looking is worth nothing.
PROGRAMS = {"quorrel", "quorrelctl", "gvfsd", "gvfsd-smb", "gvfsd-dav", "gvfsd-ftp"}
MOUNTS = 5 + 6  # by the terminal's program and by the desktop's

SCRIPT = """#!/bin/sh
tr '\\0' '\\n' </proc/self/environ >"$HOME/environment"
tr '\\0' '\\n' </proc/$$/cmdline >"$HOME/arguments"
"""


def catalogue_file():
    return os.path.join(os.environ["XDG_DATA_HOME"], "Quorrel", "Quorrel2.plist")


def log_file():
    return os.path.join(os.environ["XDG_STATE_HOME"], "Quorrel", "Quorrel.log")


def turn_log_on():
    path = os.path.join(os.environ["XDG_CONFIG_HOME"], "Quorrel", "Quorrel.conf")
    os.makedirs(os.path.dirname(path), 0o700)
    with open(path, "w", encoding="utf-8") as file:
        file.write("[Flags]\nlogToConsole=true\n")


def run_script_of_a_share(program):
    """What a share's script is given, as it sees it itself; it is written where everything is looked at."""
    script = os.path.join(os.environ["HOME"], "script")
    with open(script, "w", encoding="utf-8") as file:
        file.write(SCRIPT)
    os.chmod(script, 0o700)
    host = next(iter(demo_desktop.NAMES))
    catalogue.write([catalogue.Share(host, catalogue.SMB, "priv", userName=os.environ["QTB_USER"],
                                     password=catalogue.password(), script=script, scriptArguments="a b")])
    for command in ("mount", "unmount"):
        subprocess.run([program, command, "--all"], stdin=subprocess.DEVNULL, timeout=120, check=True)
    return [f"the share's script left no {name}" for name in ("environment", "arguments")
            if not os.path.getsize(os.path.join(os.environ["HOME"], name))]


def unseen(watch):
    """What should have been there to be looked at, and was not."""
    missing = [f"{name} was never seen" for name in sorted(PROGRAMS - watch.programs)]
    if catalogue_file() not in watch.held:
        missing.append("the catalogue was never seen with a password")
    with open(log_file(), encoding="utf-8") as file:
        mounts = file.read().count("Mounted server")
    if mounts < MOUNTS:
        missing.append(f"the log tells of {mounts} mounts")
    if watch.core_limits.get("quorrel") != "0":
        missing.append(f"a crash may leave a core: the limits are {watch.core_limits}")
    return missing


def allow_core_files():
    most = resource.getrlimit(resource.RLIMIT_CORE)[1]
    resource.setrlimit(resource.RLIMIT_CORE, (most, most))


def watch_demo(command):
    turn_log_on()
    allow_core_files()
    folder = os.environ["QTB_DIR"]
    control = command[command.index("--quorrelctl") + 1]
    pictures = command[command.index("--pictures") + 1]
    watch = leaks.Watch(os.environ["QTB_USER"], catalogue.password(), f"QTB_DIR={folder}".encode(),
                        [folder, pictures, "/var/tmp", "/dev/shm"],
                        [catalogue_file(), os.environ["QTB_PASSWORD_FILE"]])
    said = os.path.join(folder, "tmp", "said")
    watch.begin()
    try:
        with open(said, "wb") as output:
            status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=output, stderr=output,
                                    timeout=DEMO_SECONDS, check=False).returncode
        problems = run_script_of_a_share(control) if status == 0 else [f"the demo ended with {status}"]
    finally:
        watch.end()
        with open(said, encoding="utf-8", errors="replace") as output:
            print(output.read(), flush=True)
    problems += sorted(watch.findings) + (unseen(watch) if status == 0 else [])
    for problem in problems:
        print(f"secrets: {problem}", file=sys.stderr)
    print(f"secrets: {watch.looks} looks at {len(watch.programs)} programs and {watch.file_count()} files")
    return 1 if problems else 0


# ---- whether all this could find anything ------------------------------

USER, PASSWORD = "someone", "pass & wörd/42"


def findings_of(plant):
    """What is found while `plant(folder)` does its work; it returns a process of its own or nothing."""
    with tempfile.TemporaryDirectory() as folder:
        allowed = os.path.join(folder, "Quorrel2.plist")
        watch = leaks.Watch(USER, PASSWORD, f"SECRETS={folder}".encode(), [folder], [allowed])
        watch.begin()
        process = None
        try:
            process = plant(folder)
            before = watch.looks
            if not processes.wait_until(lambda: watch.looks > before + 12, 30):
                raise AssertionError("it does not look")
        finally:
            if process:
                process.kill()
                process.wait(10)
            watch.end()
        return sorted(watch.findings), watch


def start(folder, *arguments, **variables):
    program = ["/usr/bin/python3", "-c", "import time; time.sleep(60)", *arguments]
    return subprocess.Popen(program, env={**os.environ, "SECRETS": folder, **variables}, stdin=subprocess.DEVNULL)


def write(folder, name, text, mode=0o600):
    place = os.path.join(folder, name)
    os.makedirs(os.path.dirname(place), exist_ok=True)
    with open(os.open(place, os.O_WRONLY | os.O_CREAT, mode), "wb") as file:
        file.write(text if isinstance(text, bytes) else text.encode())
    return place


def write_for_a_moment(folder):
    place = write(folder, "passing", f"x{PASSWORD}x")
    time.sleep(0.5)
    os.unlink(place)


def self_test():
    basic = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
    within = base64.b64encode(f"xy{PASSWORD}z".encode()).decode()
    planted = {
        "nothing": lambda folder: start(folder, "harmless", OTHER="harmless"),
        "the command line": lambda folder: start(folder, f"--password={PASSWORD}"),
        "the environment": lambda folder: start(folder, TOKEN=urllib.parse.quote(PASSWORD)),
        "the log": lambda folder: write(folder, "state/Quorrel.log", f"Mounted ftp://u:{PASSWORD}@host/\n") and None,
        "a header": lambda folder: write(folder, "cache/trace", f"Authorization: Basic {basic}\r\n") and None,
        "base 64": lambda folder: write(folder, "blob", within) and None,
        "UTF-16": lambda folder: write(folder, "wide", PASSWORD.encode("utf-16-le")) and None,
        "a name": lambda folder: write(folder, urllib.parse.quote(PASSWORD, ""), "") and None,
        "a file that goes": write_for_a_moment,
        "what others may read": lambda folder: write(folder, "Quorrel2.plist", PASSWORD, 0o644) and None,
        "the catalogue": lambda folder: write(folder, "Quorrel2.plist", PASSWORD) and None,
    }
    os.umask(0)
    problems = []
    for name, plant in planted.items():
        findings, watch = findings_of(plant)
        if bool(findings) == (name in ("nothing", "the catalogue")):
            problems.append(f"a password in {name}: {findings or 'not found'}")
        if any(PASSWORD in finding for finding in findings):
            problems.append(f"a password in {name} is told on")
        if name == "the catalogue" and not watch.held:
            problems.append("the catalogue's own password is not seen")
        print(f"{name}: {'; '.join(findings) or 'clean'}")
    for problem in problems:
        print(f"secrets: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(self_test() if sys.argv[1:] == ["--self-test"] else watch_demo(sys.argv[1:]))
