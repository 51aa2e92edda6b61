#!/usr/bin/env python3
"""Times shell commands in turn, round after round, as interleaved.py does, and prints each
one's median and minimum user and system time (the kernel's accounting of the child,
getrusage), instead of its wall time.

    bench/user_time.py FOLDER CPU ROUNDS COMMAND...

Every command runs in FOLDER, pinned to CPU (taskset -c), once per round; each round starts
one command further down the list. A command that fails ends the script with its status.
The kernel splits a process's time into user and system time by where its ticks fell, so a
single run's split is rough: take the medians of several rounds. Used for the user time per
entry in bench/README.md.
"""
import resource
import statistics
import subprocess
import sys


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    folder, cpu, rounds, commands = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    times = {command: ([], []) for command in commands}
    for round_number in range(rounds):
        shift = round_number % len(commands)
        for command in commands[shift:] + commands[:shift]:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            done = subprocess.run("exec taskset -c %s %s" % (cpu, command), shell=True,
                                  cwd=folder, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, check=False)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            if done.returncode != 0:
                sys.exit("user_time: round %d: exit status %d from: %s" %
                         (round_number + 1, done.returncode, command))
            times[command][0].append(after.ru_utime - before.ru_utime)
            times[command][1].append(after.ru_stime - before.ru_stime)
    for command in commands:
        user, system = times[command]
        print("user %.4f (min %.4f)  system %.4f (min %.4f)  %s" %
              (statistics.median(user), min(user), statistics.median(system), min(system),
               command))


main()
