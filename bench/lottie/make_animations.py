#!/usr/bin/env python3
"""Writes Lottie animations shaped like editor exports: pretty-printed, names and match names on
every item, property indexes, long fractions, eased keyframes, a few hidden layers and shapes,
an unused precomposition, and (in every fourth file) an embedded PNG larger than it is shown.

    make_animations.py <folder> <count> [layers per file]
"""
import base64
import json
import random
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, rng):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            grain = rng.randint(-6, 6)
            rows += bytes((max(0, min(255, 40 + x * 180 // width + grain)),
                           max(0, min(255, 60 + y * 150 // height + grain)),
                           max(0, min(255, 200 - (x + y) * 80 // (width + height) + grain))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def value(rng, dimensions, animated, scale=100.0):
    if not animated:
        k = [rng.random() * scale for _ in range(dimensions)]
        return {"a": 0, "k": k if dimensions > 1 else k[0], "ix": rng.randint(1, 12)}
    frames = []
    for t in range(0, 60, 15):
        frames.append({"i": {"x": [0.667] * dimensions, "y": [1.0] * dimensions},
                       "o": {"x": [0.333] * dimensions, "y": [0.0] * dimensions},
                       "t": float(t), "s": [rng.random() * scale for _ in range(dimensions)]})
    return {"a": 1, "k": frames, "ix": rng.randint(1, 12)}


def shape_group(rng, index):
    colour = [rng.random(), rng.random(), rng.random(), 1.0]
    vertices = [[rng.random() * 80 - 40, rng.random() * 80 - 40] for _ in range(6)]
    return {"ty": "gr", "nm": f"Group {index}", "np": 3, "cix": 2, "bm": 0, "ix": index,
            "mn": "ADBE Vector Group", "hd": rng.random() < 0.05, "it": [
                {"ind": 0, "ty": "sh", "ix": 1, "nm": "Path 1", "mn": "ADBE Vector Shape - Group", "hd": False,
                 "ks": {"a": 0, "ix": 2, "k": {"i": [[rng.random(), rng.random()] for _ in vertices],
                                               "o": [[rng.random(), rng.random()] for _ in vertices],
                                               "v": vertices, "c": True}}},
                {"ty": "fl", "c": value(rng, 4, rng.random() < 0.3, 1.0) | {"k": colour} if rng.random() < 0.7
                 else value(rng, 4, True, 1.0), "o": value(rng, 1, False), "r": 1, "bm": 0,
                 "nm": "Fill 1", "mn": "ADBE Vector Graphic - Fill", "hd": False},
                {"ty": "tr", "p": value(rng, 2, False), "a": value(rng, 2, False), "s": value(rng, 2, False),
                 "r": value(rng, 1, False), "o": value(rng, 1, False), "sk": value(rng, 1, False),
                 "sa": value(rng, 1, False), "nm": "Transform"}]}


def layer(rng, index):
    return {"ddd": 0, "ind": index, "ty": 4, "nm": f"Layer {index} Outlines", "sr": 1,
            "hd": rng.random() < 0.1,
            "ks": {"o": value(rng, 1, False), "r": value(rng, 1, rng.random() < 0.5, 360.0),
                   "p": value(rng, 3, rng.random() < 0.5, 500.0), "a": value(rng, 3, False),
                   "s": value(rng, 3, rng.random() < 0.3)},
            "ao": 0, "shapes": [shape_group(rng, i) for i in range(1, rng.randint(2, 5))],
            "ip": 0.0, "op": 60.0, "st": 0.0, "bm": 0}


def animation(rng, layers, with_picture):
    assets = [{"id": "comp_unused", "nm": "Unused", "fr": 30, "layers": [layer(rng, 1)]}]
    result = {"v": "5.7.4", "fr": 29.9700012207031, "ip": 0.0, "op": 60.0000024438501, "w": 512, "h": 512,
              "nm": "Bench", "ddd": 0, "assets": assets,
              "layers": [layer(rng, i) for i in range(1, layers + 1)], "markers": [],
              "meta": {"g": "exporter 5.7.4", "a": "", "k": "", "d": "", "tc": ""}}
    if with_picture:
        assets.append({"id": "image_0", "w": 96, "h": 96, "u": "", "e": 1,
                       "p": "data:image/png;base64," + base64.b64encode(png(384, 384, rng)).decode()})
        result["layers"].append({"ddd": 0, "ind": layers + 1, "ty": 2, "nm": "picture.png", "refId": "image_0",
                                 "sr": 1, "ks": {"o": value(rng, 1, False), "p": value(rng, 3, False)},
                                 "ip": 0.0, "op": 60.0, "st": 0.0, "bm": 0})
    return result


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    layers = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    folder.mkdir(parents=True, exist_ok=True)
    for n in range(count):
        rng = random.Random(n)
        document = animation(rng, layers, with_picture=n % 4 == 0)
        (folder / f"anim{n:03d}.json").write_text(json.dumps(document, indent=2))


if __name__ == "__main__":
    main()
