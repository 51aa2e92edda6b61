#!/usr/bin/env python3
"""Times shell commands in turn, round after round, and prints each one's median and
minimum wall time.

    bench/interleaved.py FOLDER CPU ROUNDS COMMAND...

Every command runs in FOLDER, pinned to CPU (taskset -c), once per round; each round starts
one command further down the list (round 1: A B C, round 2: B C A, ...), so that no command
is always the first after another's cache effects. A command that fails (an exit status
other than 0) ends the script with its status and the round named: a failing command is
no fast one. With PREPARE set, that shell command runs before each of them, untimed (for a cold
cache: PREPARE='sync; echo 3 > /proc/sys/vm/drop_caches', as root). With BEFORE set, that
shell command runs once in FOLDER before the first round, untimed, and must succeed: for
warm rows from a known state, BEFORE='sync; echo 2 > /proc/sys/vm/drop_caches; CMD; CMD'
(as root) drops every cached name and inode of the machine and reads the catalog back in,
since how many other names the kernel holds moves the stats' cost. hyperfine times all runs of one command before the next, so a drift of the machine
over those seconds (another program's load, the disk's state) weighs on one command only;
taken in turn, each round meets the same machine. Used for the pinned rows of
bench/README.md beside listing_bench.sh.
"""
import os
import statistics
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    folder, cpu, rounds, commands = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    prepare = os.environ.get("PREPARE", "")
    before = os.environ.get("BEFORE", "")
    if before:
        done = subprocess.run(before, shell=True, cwd=folder, stdout=subprocess.DEVNULL,
                              check=False)
        if done.returncode != 0:
            sys.exit("interleaved: exit status %d from BEFORE: %s" % (done.returncode, before))
    times = {command: [] for command in commands}
    for round_number in range(rounds):
        shift = round_number % len(commands)
        for command in commands[shift:] + commands[:shift]:
            if prepare:
                subprocess.run(prepare, shell=True, cwd=folder, check=False)
            start = time.perf_counter()
            done = subprocess.run("taskset -c %s %s" % (cpu, command), shell=True, cwd=folder,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  check=False)
            elapsed = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit("interleaved: round %d: exit status %d from: %s" %
                         (round_number + 1, done.returncode, command))
            times[command].append(elapsed)
    for command in commands:
        print("%.4f %.4f  %s" % (statistics.median(times[command]), min(times[command]), command))


main()
