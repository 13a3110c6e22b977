#!/usr/bin/python3
"""quivelan-live beside python-OBD's live loop, on the same simulated car through the
same kind of pty: quivelan-elmsim serving examples/drive.toml (a CAN car behind an
ELM327 at 38400 baud), the same six PIDs (engine speed, vehicle speed, load, coolant,
intake air, throttle), on the real clock.

    bench/live_bench.py PYTHON_OBD_CHECKOUT [--seconds 20] [--build build]

python-OBD is not part of this project: fetch it into a folder of its own and name
that folder; it needs Debian's python3-serial and python3-pint. For each program it
prints the values a second counted from outside: the rows of quivelan-live's CSV as they
come out of its standard output, timed here, and python-OBD's callbacks; beside them
the figure quivelan-live's log gives of itself (its own time column), and what the
line's bytes and the car's answer time allow a round of quivelan-live's requests (from a
trace of its bytes and the scenario's answer time).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import tomllib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CAR = os.path.join(ROOT, "examples", "drive.toml")
PIDS = "rpm,speed,load,coolant,intake,throttle"


def serve(build):
    """A quivelan-elmsim on a pty of its own; its process and the pty's path."""
    sim = subprocess.Popen([os.path.join(build, "quivelan-elmsim"), "--pty", "--car", CAR],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = sim.stdout.readline()
    match = re.search(r"(/dev/pts/\d+)", line)
    if not match:
        sim.kill()
        sys.exit("live_bench: quivelan-elmsim printed no pty: %r" % line)
    return sim, match.group(1)


def quivelan_live(build, seconds, trace=None):
    """Values a second from outside, and as the log's own times say; the rows read."""
    sim, pty = serve(build)
    env = dict(os.environ, QUIVELAN_COM1=pty + "@38400", QUIVELAN_CLOCK="real")
    if trace:
        env["QUIVELAN_TRACE"] = trace
    live = subprocess.Popen([os.path.join(build, "quivelan-live"), "--pids", PIDS, "--for", str(seconds)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            env=env)
    arrivals, rows = [], []
    for line in live.stdout:
        arrivals.append(time.monotonic())
        rows.append(line.rstrip("\n"))
    live.wait()
    sim.terminate()
    sim.wait()
    data = rows[1:]
    if len(data) < 3:
        sys.exit("live_bench: quivelan-live wrote %d rows" % len(data))
    outside = (len(data) - 1) * 6 / (arrivals[-1] - arrivals[2])
    own = (len(data) - 1) * 6 / (float(data[-1].split(",")[0]) - float(data[0].split(",")[0]))
    return outside, own, len(data)


def python_obd(checkout, build, seconds):
    """python-OBD's Async loop at its fastest: values a second from its callbacks."""
    sys.path.insert(0, checkout)
    import obd  # noqa: E402  (the checkout named on the command line)
    obd.logger.setLevel(obd.logging.CRITICAL)
    sim, pty = serve(build)
    connection = obd.Async(pty, baudrate=38400, fast=True, delay_cmds=0)
    counted = [0]
    lock = threading.Lock()

    def count(response):
        if not response.is_null():
            with lock:
                counted[0] += 1

    for name in ("RPM", "SPEED", "ENGINE_LOAD", "COOLANT_TEMP", "INTAKE_TEMP", "THROTTLE_POS"):
        connection.watch(obd.commands[name], callback=count)
    connection.start()
    time.sleep(2)  # the loop under way
    with lock:
        start_count, start = counted[0], time.monotonic()
    time.sleep(seconds)
    with lock:
        end_count, end = counted[0], time.monotonic()
    connection.stop()
    connection.close()
    sim.terminate()
    sim.wait()
    return (end_count - start_count) / (end - start)


def line_allows(build, seconds):
    """What the line's bytes and the car's answer time allow: a round's bytes both ways
    from a trace, at 10 bits a byte at 38400 baud, plus the answer time of each request."""
    with tempfile.TemporaryDirectory() as scratch:
        trace = os.path.join(scratch, "live.trace")
        _, _, rows = quivelan_live(build, seconds, trace)
        with open(trace, encoding="utf-8", errors="replace") as f:
            text = f.read()
    total, requests = 0, 0
    for match in re.finditer(r'COM1 (tx|rx) "((?:[^"\\]|\\.)*)"', text):
        total += len(re.sub(r"\\x[0-9a-fA-F]{2}|\\.", "x", match.group(2)))
        if match.group(1) == "tx" and match.group(2).startswith("01") and match.group(2) != "0100":
            requests += 1
    with open(CAR, "rb") as f:
        answer_time = tomllib.load(f)["chip"].get("answer_time", 0.15)
    # With the number of answering units given, the chip answers in a third of its time.
    per_round_bytes = total / rows
    per_round_requests = max(1, requests // rows)
    seconds_a_round = per_round_bytes * 10 / 38400 + per_round_requests * answer_time / 3
    return 6 / seconds_a_round, per_round_bytes, per_round_requests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("checkout")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    outside, own, _ = quivelan_live(args.build, args.seconds)
    allowed, bytes_a_round, requests_a_round = line_allows(args.build, min(args.seconds, 10))
    theirs = python_obd(args.checkout, args.build, args.seconds)
    print("quivelan-live, from outside:   %7.1f values/s" % outside)
    print("quivelan-live, its own times:  %7.1f values/s" % own)
    print("the line and the car allow:    %7.1f values/s  (%.0f bytes and %d request%s a round)"
          % (allowed, bytes_a_round, requests_a_round, "" if requests_a_round == 1 else "s"))
    print("python-OBD Async(fast=True, delay_cmds=0): %7.1f values/s" % theirs)
    print("quivelan-live / python-OBD:    %7.2fx" % (outside / theirs))
    print("quivelan-live / what is allowed: %5.2fx" % (outside / allowed))


if __name__ == "__main__":
    main()
