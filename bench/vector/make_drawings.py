#!/usr/bin/env python3
"""Illustration-like SVG drawings for the export benchmark: overlapping shapes, curves, gradients
and translucency, the same for every run (seeded).
   python3 make_drawings.py <folder> <count> [width height]"""
import random
import sys

folder, count = sys.argv[1], int(sys.argv[2])
width, height = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (1600, 1200)


def colour(rng):
    return "#%02x%02x%02x" % (rng.randrange(256), rng.randrange(256), rng.randrange(256))


for n in range(count):
    rng = random.Random(n)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">',
             '<defs>']
    for g in range(4):
        parts.append(f'<linearGradient id="g{g}" x1="0" y1="0" x2="1" y2="1">'
                     f'<stop offset="0" stop-color="{colour(rng)}"/><stop offset="1" stop-color="{colour(rng)}"/>'
                     '</linearGradient>')
    parts.append('</defs>')
    parts.append(f'<rect width="{width}" height="{height}" fill="url(#g0)"/>')
    for _ in range(300):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.uniform(10, width / 8)
        fill = f'url(#g{rng.randrange(4)})' if rng.random() < 0.3 else colour(rng)
        opacity = f' fill-opacity="{rng.uniform(0.4, 1):.2f}"'
        kind = rng.randrange(3)
        if kind == 0:
            parts.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{fill}"{opacity}/>')
        elif kind == 1:
            parts.append(f'<rect x="{x:.1f}" y="{y:.1f}" width="{r:.1f}" height="{r / 2:.1f}" rx="8" '
                         f'fill="{fill}"{opacity} transform="rotate({rng.uniform(0, 90):.0f} {x:.0f} {y:.0f})"/>')
        else:
            points = " ".join(f"Q{rng.uniform(0, width):.1f} {rng.uniform(0, height):.1f} "
                              f"{rng.uniform(0, width):.1f} {rng.uniform(0, height):.1f}" for _ in range(3))
            parts.append(f'<path d="M{x:.1f} {y:.1f} {points}Z" fill="{fill}"{opacity} '
                         f'stroke="{colour(rng)}" stroke-width="3"/>')
    parts.append('</svg>')
    with open(f"{folder}/drawing{n:03d}.svg", "w") as out:
        out.write("\n".join(parts) + "\n")
