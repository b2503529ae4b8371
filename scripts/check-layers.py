#!/usr/bin/env python3
"""Fails when a folder under src/ includes a folder that comes after it in the order of
src/CMakeLists.txt (the layers, lowest first): every arrow must point down."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent / "src"
order = re.findall(r"^add_subdirectory\((\w+)\)", (root / "CMakeLists.txt").read_text(), re.M)
rank = {folder: i for i, folder in enumerate(order)}
upwards = []
for folder in order:
    for source in sorted((root / folder).glob("*.[ch]*")):
        for included in re.findall(r'^#include "(\w+)/', source.read_text(), re.M):
            if included in rank and rank[included] > rank[folder]:
                upwards.append(f"{source.relative_to(root.parent)} includes {included}/")
for arrow in upwards:
    print("arrow upwards:", arrow)
sys.exit(1 if upwards else 0)
