#!/usr/bin/env python3
"""The play checks' coverage table, from gcovr's JSON summary of the game.

    coverage-table.py <summary.json> [below percent, 40] [least lines, 60]

Prints the lines run in each folder of DravexGame/, the simulation folders'
total (AI, Characters, Entities, World) and the game's, then the simulation
files of at least <least lines> lines run below <below percent>, fewest
first.
"""
import json
import sys

SIMULATION = ("AI", "Characters", "Entities", "World")


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    below = float(sys.argv[2]) if len(sys.argv) > 2 else 40.0
    least = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    with open(sys.argv[1], encoding="utf-8") as summary:
        files = json.load(summary)["files"]
    folders = {}
    low = []
    for entry in files:
        name = entry["filename"]
        parts = name.split("/")
        if len(parts) < 2 or parts[0] != "DravexGame":
            continue
        folder = parts[1] if len(parts) > 2 else "."
        covered, total = entry["line_covered"], entry["line_total"]
        run = folders.setdefault(folder, [0, 0, 0])
        run[0] += covered
        run[1] += total
        run[2] += 1
        if folder in SIMULATION and total >= least and 100.0 * covered < below * total:
            low.append((covered / total, name, covered, total))

    def row(label, covered, total, count):
        share = 100.0 * covered / total if total else 0.0
        print(f"{label:<24} {count:>6} {total:>8} {covered:>8} {share:>7.1f} %")

    print(f"{'folder':<24} {'files':>6} {'lines':>8} {'run':>8} {'share':>9}")
    for folder in sorted(folders):
        row("DravexGame/" + folder, *folders[folder])
    simulation = [sum(folders.get(f, [0, 0, 0])[i] for f in SIMULATION) for i in range(3)]
    game = [sum(run[i] for run in folders.values()) for i in range(3)]
    print()
    row("simulation folders", *simulation)
    row("the game", *game)
    print()
    print(f"Simulation files of {least} lines or more run below {below:g} %: {len(low)}")
    for share, name, covered, total in sorted(low):
        print(f"  {100.0 * share:5.1f} %  {covered:>5}/{total:<5} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
