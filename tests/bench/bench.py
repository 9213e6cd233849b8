"""The benchmark behind scripts/bench.sh: the program under Wine against floors of its own kind,
every figure a median of interleaved runs and every verdict a ratio (docs/development/benchmark.md).

Paths come in the environment, as for the end-to-end tests (scripts/bench.sh sets them):
    QUILLMORE_WINEPREFIX    a throwaway prefix; made here, removed at the end
    QUILLMORE_EXE           the program (windows-x64 build)
    QUILLMORE_LAUNCHER      the end-to-end tests' launcher (needed by the shared harness only)
    QUILLMORE_STUB_MSIEXEC  the stub installer, put over the prefix's msiexec.exe
    QUILLMORE_BENCH_EMPTY   the empty program built like the program
    QUILLMORE_BENCH_EMPTY_WITH_IMPORTS  the same, importing the DLLs the program imports
    QUILLMORE_BENCH_WALK_FLOOR  walk_floor.exe, which does only what the walk must do
    QUILLMORE_BENCH_RUNNER  runner.exe, which times runs from inside Windows
Settings:
    BENCH_ROUNDS=N          rounds of the start-up comparisons (default 20); the walk and the
                            script get a third as many, peak memory likewise
    BENCH_BIG_ROUNDS=N      rounds at 10,000 products (default 2: 10 to 40 s a run)
    BENCH_QUICK=1           one round, 1 and 10 products: shows the benchmark works, nothing more
"""
import datetime
import glob
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

import harness  # noqa: E402
from harness import windows_path  # noqa: E402
from peak_memory import peak_working_set_kib  # noqa: E402
import wine_prefix  # noqa: E402

EMPTY = os.environ.get("QUILLMORE_BENCH_EMPTY", "")
EMPTY_WITH_IMPORTS = os.environ.get("QUILLMORE_BENCH_EMPTY_WITH_IMPORTS", "")
WALK_FLOOR = os.environ.get("QUILLMORE_BENCH_WALK_FLOOR", "")
RUNNER = os.environ.get("QUILLMORE_BENCH_RUNNER", "")
QUICK = os.environ.get("BENCH_QUICK", "") == "1"
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "1" if QUICK else "20"))
FEW_ROUNDS = max(1, ROUNDS // 3)
BIG_ROUNDS = int(os.environ.get("BENCH_BIG_ROUNDS", "2"))
SIZES = (1, 10) if QUICK else (1, 10, 100, 1000, 10000)
BIG = 10000
# Where the cost per product is set against the walk's floor: the most products walked in
# the rounds of the walk.
FLOOR_SIZE = max(size for size in SIZES if size < BIG)

REQUESTED = "2.0.0"
NEWER = "3.0.0"
ARGUMENTS = "/i C:\\pkg\\product.msi /qn"
SYSTEM_MSIEXEC = "C:\\windows\\system32\\msiexec.exe"
CMD = "C:\\windows\\system32\\cmd.exe"
NEWER_FOUND = "Newer version found on this computer. Installation ist not required."
UPGRADE_CODES_KEY = "INSTALLER\\UpgradeCodes\\"
PRODUCT_LINE = "Following value found: "

# Goals of the program, beside the figures. Start-up and memory are judged against the empty
# program with the program's imports: what loading those DLLs costs is not the program's to save.
GOAL_START = 1.05
GOAL_MEMORY = 1.05
GOAL_WITH_INSTALLER = 1.02  # against the stub alone plus the empty program with the imports
GOAL_PER_PRODUCT_MS = 0.25
GOAL_PER_PRODUCT_FLOOR = 2.0
GOAL_LINEAR = 1.25  # cost per product at 10,000 over that at 1,000
GOAL_SCRIPT = 5.0


class BenchError(Exception):
    pass


# -- figures

def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    low, _, high = statistics.quantiles(values, n=4, method="inclusive")
    return low, high


def paired_ratios(numerators, denominators):
    """Per round: the runs of one round ran next to each other, so a slow moment of the
    shared machine falls on both."""
    return [a / b for a, b in zip(numerators, denominators)]


def ratio_text(ratios):
    low, high = quartiles(ratios)
    return "%.2fx (%.2f-%.2f)" % (statistics.median(ratios), low, high)


def goal_text(goal, met):
    """A quick run's figures say nothing about the program: no verdict then."""
    return "" if QUICK else "goal %s: %s" % (goal, "met" if met else "NOT met")


def show(label, figure, goal=""):
    print(("    %-48s %-22s %s" % (label, figure, goal)).rstrip())


# -- the prefix

def product_codes(series, size):
    """Product codes for one upgrade code: `size - 1` older ones and, enumerated last (Wine
    enumerates a key's values by name), the newer one, so the walk sees every product."""
    older = [("%02X%030X" % (series, index), "1.%d.0" % index) for index in range(size - 1)]
    return older + [("%02X" % series + "F" * 30, NEWER)]


def write_script(sandbox):
    with open(os.path.join(HERE, "detect.cmd"), encoding="ascii") as source:
        text = source.read()
    with open(os.path.join(sandbox.app, "detect.cmd"), "w", encoding="ascii",
              newline="\r\n") as target:
        target.write(text)
    return windows_path(os.path.join(sandbox.app, "detect.cmd"))


class Setup:
    """Sandboxes on drive C, each with the program and its description file, and the
    Windows Installer's data: per size one upgrade code with that many products."""

    def __init__(self):
        self.walks = {}     # size: (sandbox, program)
        self.codes = {}     # size: upgrade code
        self.scripts = {}   # size: script path
        registry = harness.Registry()
        for series, size in enumerate(SIZES):
            code = harness.new_code()
            started = time.monotonic()
            registry.add_products(code, product_codes(series, size))
            self.codes[size] = code
            if size >= 1000:
                print("  %d products imported in %.0f s" % (size, time.monotonic() - started))
            sandbox = harness.Sandbox()
            self.walks[size] = (sandbox, sandbox.program_with_description(code, REQUESTED))
            if size <= 10:
                self.scripts[size] = write_script(sandbox)
        self.fresh = harness.Sandbox()
        self.fresh_program = self.fresh.program_with_description(harness.new_code(), REQUESTED)
        empty_dir = os.path.join(harness.SANDBOXES, "empty")
        os.makedirs(empty_dir, exist_ok=True)
        self.empty = os.path.join(empty_dir, "empty.exe")
        shutil.copyfile(EMPTY, self.empty)
        self.empty_with_imports = os.path.join(empty_dir, "empty_with_imports.exe")
        shutil.copyfile(EMPTY_WITH_IMPORTS, self.empty_with_imports)
        self.walk_floor = os.path.join(empty_dir, "walk_floor.exe")
        shutil.copyfile(WALK_FLOOR, self.walk_floor)

    # Runner cases: (name, program, command line, TEMP)

    def empty_case(self):
        return ("empty", windows_path(self.empty), '"%s"' % windows_path(self.empty),
                windows_path(self.fresh.temp))

    def empty_with_imports_case(self):
        program = windows_path(self.empty_with_imports)
        return ("empty-imports", program, '"%s"' % program, windows_path(self.fresh.temp))

    def walk_case(self, size):
        sandbox, program = self.walks[size]
        return ("walk-%d" % size, program, '"%s" %s' % (program, ARGUMENTS),
                windows_path(sandbox.temp))

    def floor_log(self, size):
        return os.path.join(self.walks[size][0].temp, "walk_floor.log")

    def floor_case(self, size):
        sandbox, _ = self.walks[size]
        program = windows_path(self.walk_floor)
        return ("floor-%d" % size, program, '"%s" %s%s "%s"' % (
                    program, UPGRADE_CODES_KEY, self.codes[size],
                    windows_path(self.floor_log(size))),
                windows_path(sandbox.temp))

    def stub_case(self):
        return ("stub", SYSTEM_MSIEXEC, "msiexec.exe " + ARGUMENTS, windows_path(self.fresh.temp))

    def installing_case(self):
        return ("with-stub", self.fresh_program, '"%s" %s' % (self.fresh_program, ARGUMENTS),
                windows_path(self.fresh.temp))

    def script_case(self, size):
        sandbox, _ = self.walks[size]
        return ("script-%d" % size, CMD, 'cmd.exe /c "%s" %s' % (self.scripts[size], ARGUMENTS),
                windows_path(sandbox.temp))

    def clear_logs(self):
        for sandbox in [self.fresh] + [walk[0] for walk in self.walks.values()]:
            for name in os.listdir(sandbox.temp):
                os.remove(os.path.join(sandbox.temp, name))

    def check_logs(self, name, runs):
        """Every run of a case did the work it is meant to: the whole walk, the installer
        start. A run that did less would be timed as faster."""
        kind, _, size = name.partition("-")
        if kind == "walk":
            messages = harness.read_log(self.walks[int(size)][0].default_log())
            check_walks(name, messages, int(size) * runs, runs)
        elif kind == "floor":
            messages = harness.read_log(self.floor_log(int(size)))
            check_walks(name, messages, int(size) * runs, 0)
        elif kind == "script":
            path = os.path.join(self.walks[int(size)][0].temp, "detect.log")
            with open(path, encoding="cp1252") as file:
                check_walks(name, file.read().splitlines(), int(size) * runs, runs)
        elif name == "with-stub":
            messages = harness.read_log(self.fresh.default_log())
            if messages.count("Exit code of installation: 0") != runs:
                raise BenchError("not every run of %s started the installer" % name)


def check_walks(name, lines, products, runs):
    """`runs` runs that together walked `products` products, each run to the newer one."""
    walked = sum(PRODUCT_LINE in line for line in lines)
    stopped = sum(line.endswith(NEWER_FOUND) for line in lines)
    if walked != products or stopped != runs:
        raise BenchError("%d runs of %s walked %d products and found the newer version %d "
                         "times" % (runs, name, walked, stopped))


# -- runs

def run_plan(setup, cases, rounds, warm_up=True):
    """Runs the cases interleaved through runner.exe, after a round that is not counted
    unless `warm_up` is False; the times in ms per case, by round."""
    runs = rounds + 1 if warm_up else rounds
    lines = []
    for name, program, command_line, temp in cases:
        lines += ["case=" + name, "program=" + program, "cmdline=" + command_line,
                  "env=TEMP=" + temp]
    plan = os.path.join(harness.SANDBOXES, "plan.txt")
    with open(plan, "w", encoding="cp1252", newline="\r\n") as file:
        file.write("\n".join(lines) + "\n")
    setup.clear_logs()
    result = harness.wine(RUNNER, windows_path(plan), str(runs), timeout=3600, check=False)
    times = {name: [] for name, _, _, _ in cases}
    for line in result.stdout.decode("latin-1").splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[0] in times:
            if fields[3] != "0x00000000":
                raise BenchError("%s ended with %s" % (fields[0], fields[3]))
            times[fields[0]].append(int(fields[2]) / 1000.0)
    if result.returncode != 0 or any(len(taken) != runs for taken in times.values()):
        raise BenchError("runner failed (status %d): %s %s" % (
            result.returncode, result.stdout.decode("latin-1"),
            result.stderr.decode("latin-1")))
    for name in times:
        setup.check_logs(name, runs)
    setup.clear_logs()
    return {name: taken[runs - rounds:] for name, taken in times.items()}


def peak_memory_mib(program):
    status, peak = peak_working_set_kib(["setarch", "-R", "wine", program],
                                        harness.wine_environment())
    if status != 0:
        raise BenchError("%s ended with %d" % (program, status))
    return peak / 1024.0


def per_product_costs(times, size, kind="walk"):
    """Per round, what each product beyond the first added to a run of the program ("walk")
    or of the walk's floor ("floor")."""
    return [(many - one) / (size - 1) for many, one in
            zip(times["%s-%d" % (kind, size)], times[kind + "-1"])]


def per_product_ms(times, size):
    """The median over rounds of what each product beyond the first added to a run."""
    return statistics.median(per_product_costs(times, size))


# -- the benchmark

def measure(setup):
    print("Start-up: %d interleaved rounds ..." % ROUNDS)
    start = run_plan(setup, [setup.empty_case(), setup.empty_with_imports_case(),
                             setup.walk_case(1), setup.stub_case(), setup.installing_case()],
                     ROUNDS)
    print("Walk: %d rounds at %s products ..." % (
        FEW_ROUNDS, ", ".join(str(size) for size in SIZES if size < BIG)))
    walk = run_plan(setup, [setup.walk_case(size) for size in SIZES if size < BIG] +
                    [setup.floor_case(1), setup.floor_case(FLOOR_SIZE)], FEW_ROUNDS)
    big = None
    if BIG in SIZES:
        # 1,000 again, next to 10,000: whether the cost per product grows is read off runs
        # made under the same load.
        print("Walk: %d rounds at 1, 1000 and %d products ..." % (BIG_ROUNDS, BIG))
        big = run_plan(setup, [setup.walk_case(1), setup.walk_case(1000), setup.walk_case(BIG)],
                       BIG_ROUNDS, warm_up=False)
    print("Script: %d rounds at 1 and 10 products ..." % FEW_ROUNDS)
    script = run_plan(setup, [setup.script_case(1), setup.walk_case(1), setup.script_case(10),
                              setup.walk_case(10)], FEW_ROUNDS)
    print("Peak memory: %d rounds ..." % FEW_ROUNDS)
    return start, walk, big, script, measure_memory(setup)


def measure_memory(setup):
    """Started from here, not by the runner: the program then logs to the prefix's own TEMP."""
    sizes = [size for size in (1, 1000) if size in SIZES]
    cases = [("empty", setup.empty), ("empty-imports", setup.empty_with_imports)] + [
        ("walk-%d" % size, os.path.join(setup.walks[size][0].app, "Quillmore.exe"))
        for size in sizes]
    memory = {name: [] for name, _ in cases}
    for _ in range(FEW_ROUNDS):
        for name, program in cases:
            memory[name].append(peak_memory_mib(program))
    logs = glob.glob(os.path.join(harness.DRIVE_C, "users", "**", "Quillmore.log"),
                     recursive=True)
    if len(logs) != 1:
        raise BenchError("the runs for peak memory left no single log: %s" % logs)
    check_walks("peak memory", harness.read_log(logs[0]), sum(sizes) * FEW_ROUNDS,
                FEW_ROUNDS * len(sizes))
    os.remove(logs[0])
    return memory


def report(start, walk, big, script, memory):
    def ms(values):
        return "%.1f ms" % statistics.median(values)

    met = {}
    print()
    print("Figures: medians; a ratio is the median of per-round ratios of interleaved runs, "
          "25-75 % of them in brackets.")
    if QUICK:
        print("BENCH_QUICK: one round at small sizes; the figures show the benchmark runs, "
              "not how fast the program is.")

    print("(1) A newer version installed (no installer start), against two empty programs:")
    print("    one that imports what it needs, one that imports the program's DLLs")
    show("empty program", ms(start["empty"]))
    show("empty program with the same imports", ms(start["empty-imports"]))
    show("Quillmore", ms(start["walk-1"]))
    show("Quillmore / empty", ratio_text(paired_ratios(start["walk-1"], start["empty"])))
    ratios = paired_ratios(start["walk-1"], start["empty-imports"])
    met["(1) time"] = statistics.median(ratios) <= GOAL_START
    show("Quillmore / empty with the same imports", ratio_text(ratios),
         goal_text("<= %.2fx" % GOAL_START, met["(1) time"]))
    show("peak memory: empty program", "%.1f MiB" % statistics.median(memory["empty"]))
    show("peak memory: empty with the same imports",
         "%.1f MiB" % statistics.median(memory["empty-imports"]))
    show("peak memory: Quillmore", "%.1f MiB" % statistics.median(memory["walk-1"]))
    show("Quillmore / empty", ratio_text(paired_ratios(memory["walk-1"], memory["empty"])))
    ratios = paired_ratios(memory["walk-1"], memory["empty-imports"])
    met["(1) memory"] = statistics.median(ratios) <= GOAL_MEMORY
    show("Quillmore / empty with the same imports", ratio_text(ratios),
         goal_text("<= %.2fx" % GOAL_MEMORY, met["(1) memory"]))
    if "walk-1000" in memory:
        show("peak memory at 1,000 products / at 1",
             ratio_text(paired_ratios(memory["walk-1000"], memory["walk-1"])))

    print("(2) Quillmore starting the stub installer, against the stub alone and against")
    print("    the stub plus the empty program with the same imports, two process starts")
    show("stub installer alone", ms(start["stub"]))
    show("Quillmore with the stub", ms(start["with-stub"]))
    show("Quillmore with the stub / stub alone",
         ratio_text(paired_ratios(start["with-stub"], start["stub"])))
    floors = [stub + empty for stub, empty in zip(start["stub"], start["empty-imports"])]
    ratios = paired_ratios(start["with-stub"], floors)
    met["(2)"] = statistics.median(ratios) <= GOAL_WITH_INSTALLER
    show("Quillmore with the stub / (stub + empty w. imp.)", ratio_text(ratios),
         goal_text("<= %.2fx" % GOAL_WITH_INSTALLER, met["(2)"]))
    show("stub alone / empty program", ratio_text(paired_ratios(start["stub"], start["empty"])))

    print("(3) The walk: N products under one upgrade code, the newest enumerated last")
    costs = {}
    for size in SIZES:
        times = big if size == BIG else walk
        label = "%d product%s" % (size, "s" if size > 1 else "")
        if size == 1:
            show(label, ms(times["walk-1"]))
            continue
        costs[size] = per_product_ms(times, size)
        show(label, ms(times["walk-%d" % size]),
             "%.3f ms per further product" % costs[size])
    floor_costs = per_product_costs(walk, FLOOR_SIZE, "floor")
    show("the walk's floor, per product at %d" % FLOOR_SIZE,
         "%.3f ms" % statistics.median(floor_costs))
    ratios = paired_ratios(per_product_costs(walk, FLOOR_SIZE), floor_costs)
    met["(3) per product / floor"] = statistics.median(ratios) <= GOAL_PER_PRODUCT_FLOOR
    show("per product at %d / the walk's floor" % FLOOR_SIZE, ratio_text(ratios),
         goal_text("<= %.1fx" % GOAL_PER_PRODUCT_FLOOR, met["(3) per product / floor"]))
    largest = max(costs)
    met["(3) per product"] = costs[largest] <= GOAL_PER_PRODUCT_MS
    show("per product at %d" % largest, "%.3f ms" % costs[largest],
         goal_text("<= %.2f ms" % GOAL_PER_PRODUCT_MS, met["(3) per product"]))
    if BIG in costs:
        growth = costs[BIG] / per_product_ms(big, 1000)
        met["(3) linear"] = growth <= GOAL_LINEAR
        show("per product at 10,000 / at 1,000, same rounds", "%.2fx" % growth,
             goal_text("(linear) <= %.2fx" % GOAL_LINEAR, met["(3) linear"]))

    print("(4) A cmd.exe script with one reg query per key, against Quillmore")
    for size in (1, 10):
        show("script, %d product%s" % (size, "s" if size > 1 else ""),
             ms(script["script-%d" % size]))
        show("Quillmore, %d product%s" % (size, "s" if size > 1 else ""),
             ms(script["walk-%d" % size]))
        ratios = paired_ratios(script["script-%d" % size], script["walk-%d" % size])
        goal = ""
        if size == 1:
            met["(4)"] = statistics.median(ratios) >= GOAL_SCRIPT
            goal = goal_text(">= %.0fx" % GOAL_SCRIPT, met["(4)"])
        show("script / Quillmore", ratio_text(ratios), goal)
    for kind, name in (("script", "script"), ("Quillmore", "walk")):
        extra = statistics.median((ten - one) / 9 for ten, one in
                                  zip(script[name + "-10"], script[name + "-1"]))
        show("each further product: " + kind, "%.1f ms" % extra)

    if QUICK:
        return
    print()
    for title, wanted in (("Goals met", True), ("Goals not met", False)):
        names = [name for name, ok in met.items() if ok == wanted]
        print("%s: %s" % (title, ", ".join(names) or "none"))


def describe_machine():
    with open("/proc/meminfo") as file:
        total_kib = int(file.readline().split()[1])
    wine_version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                                  check=False).stdout.strip()
    print("%s, %s, %d cores, %.0f GiB, %s" % (
        datetime.date.today().isoformat(), wine_version, os.cpu_count(),
        total_kib / 1024 / 1024, platform.platform()))


def main():
    for name, value in (("QUILLMORE_BENCH_EMPTY", EMPTY),
                        ("QUILLMORE_BENCH_EMPTY_WITH_IMPORTS", EMPTY_WITH_IMPORTS),
                        ("QUILLMORE_BENCH_WALK_FLOOR", WALK_FLOOR),
                        ("QUILLMORE_BENCH_RUNNER", RUNNER)):
        if not value:
            sys.exit(name + " is not set: run scripts/bench.sh")
    began = time.monotonic()
    describe_machine()
    print("Creating a throwaway Wine prefix ...")
    wine_prefix.create(harness.PREFIX)
    try:
        harness.check_environment()
        harness.StubInstaller().install()
        print("Filling the registry ...")
        setup = Setup()
        report(*measure(setup))
    finally:
        wine_prefix.remove(harness.PREFIX)
    print("Benchmark took %.0f s." % (time.monotonic() - began))


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        sys.exit("bench: %s" % error)
