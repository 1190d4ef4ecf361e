#!/usr/bin/env python3
"""Writes the two wordmarks, resources/KORVANE_LOGO.svg (product) and resources/QUORVEL_LOGO.svg
(maker), as SVG 1.1 documents whose letters are filled paths.

The letterforms are geometric: stems and bars are rectangles, diagonals are parallelograms cut
square at the cap and base lines, and round letters are elliptical rings. Every outline runs
clockwise and every counter anticlockwise, so one non-zero fill draws each letter with its holes.

Run from anywhere: python3 resources/generators/make_wordmarks.py
"""

import os

DOCTYPE = '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">'


def fmt(v):
    return str(int(round(v)))


class Letter:
    """Shapes of one letter in a cell whose left edge is 0, cap line 0 and base line h."""

    def __init__(self, h, stroke):
        self.h = h
        self.t = stroke
        self.parts = []

    def rect(self, x, y, w, hh):
        self.parts.append("M{} {}H{}V{}H{}Z".format(fmt(x), fmt(y), fmt(x + w), fmt(y + hh), fmt(x)))

    def slant(self, x_top, x_bottom, y_top=0.0, y_bottom=None):
        """A diagonal stroke cut horizontally at both ends, with the stroke's horizontal width."""
        if y_bottom is None:
            y_bottom = self.h
        dx = x_bottom - x_top
        dy = y_bottom - y_top
        length = (dx * dx + dy * dy) ** 0.5
        half = self.t * length / dy / 2.0
        pts = [(x_top - half, y_top), (x_top + half, y_top), (x_bottom + half, y_bottom), (x_bottom - half, y_bottom)]
        self.polygon(pts)

    def polygon(self, pts):
        area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
                   for i in range(len(pts)))
        if area < 0:  # y grows downwards, so a positive area is clockwise on screen
            pts = list(reversed(pts))
        self.parts.append("M" + "L".join("{} {}".format(fmt(x), fmt(y)) for x, y in pts) + "Z")

    def ring(self, cx, cy, rx, ry, thickness):
        self.parts.append(ellipse(cx, cy, rx, ry, clockwise=True))
        self.parts.append(ellipse(cx, cy, rx - thickness, ry - thickness, clockwise=False))

    def path(self, dx):
        return " ".join(translate(p, dx) for p in self.parts)


def ellipse(cx, cy, rx, ry, clockwise):
    sweep = 1 if clockwise else 0
    return "M{} {}A{} {} 0 1 {} {} {}A{} {} 0 1 {} {} {}Z".format(
        fmt(cx), fmt(cy - ry), fmt(rx), fmt(ry), sweep, fmt(cx), fmt(cy + ry),
        fmt(rx), fmt(ry), sweep, fmt(cx), fmt(cy - ry))


def translate(path, dx):
    """Moves an absolute path (M, L, H, V, A, Z only) right by dx."""
    out = []
    tokens = path.replace("M", " M ").replace("L", " L ").replace("H", " H ").replace("V", " V ") \
        .replace("A", " A ").replace("Z", " Z ").split()
    i = 0
    while i < len(tokens):
        cmd = tokens[i]
        i += 1
        if cmd in ("M", "L"):
            out.append("{}{} {}".format(cmd, fmt(float(tokens[i]) + dx), tokens[i + 1]))
            i += 2
        elif cmd == "H":
            out.append("H{}".format(fmt(float(tokens[i]) + dx)))
            i += 1
        elif cmd == "V":
            out.append("V{}".format(tokens[i]))
            i += 1
        elif cmd == "A":
            rx, ry, rot, large, sweep, x, y = tokens[i:i + 7]
            out.append("A{} {} {} {} {} {} {}".format(rx, ry, rot, large, sweep, fmt(float(x) + dx), y))
            i += 7
        else:
            out.append("Z")
    return "".join(out)


def make_letter(ch, h, t):
    """Returns (letter, advance width) for one capital."""
    L = Letter(h, t)
    if ch == "K":
        w = 0.78 * h
        L.rect(0, 0, t, h)
        L.slant(w - t / 2, t * 0.9, 0, h * 0.56)
        L.slant(t * 1.6, w - t / 2, h * 0.42, h)
    elif ch == "O":
        w = 1.0 * h
        L.ring(w / 2, h / 2, w / 2, h / 2, t)
    elif ch == "Q":
        w = 1.0 * h
        L.ring(w / 2, h / 2, w / 2, h / 2, t)
        L.slant(w * 0.58, w * 0.98, h * 0.62, h)
    elif ch == "R":
        w = 0.78 * h
        bowl = 0.58 * h
        r = bowl / 2
        xr = w - r
        L.parts.append("M0 0H{}A{} {} 0 0 1 {} {}H0Z".format(fmt(xr), fmt(r), fmt(r), fmt(xr), fmt(bowl)))
        L.parts.append("M{} {}V{}H{}A{} {} 0 0 0 {} {}Z".format(
            fmt(t), fmt(t * 0.8), fmt(bowl - t * 0.8), fmt(xr), fmt(r - t * 0.8), fmt(r - t * 0.8),
            fmt(xr), fmt(t * 0.8)))
        L.rect(0, 0, t, h)
        L.slant(w * 0.42, w - t / 2, bowl - t * 0.3, h)
    elif ch == "V":
        w = 0.92 * h
        L.slant(t / 2, w / 2)
        L.slant(w - t / 2, w / 2)
    elif ch == "A":
        w = 0.92 * h
        L.slant(w / 2, t / 2)
        L.slant(w / 2, w - t / 2)
        L.rect(w * 0.24, h * 0.62, w * 0.52, t * 0.8)
    elif ch == "N":
        w = 0.84 * h
        L.rect(0, 0, t, h)
        L.rect(w - t, 0, t, h)
        L.slant(t / 2 + t * 0.1, w - t / 2 - t * 0.1)
    elif ch == "E":
        w = 0.66 * h
        bar = t * 0.85
        L.rect(0, 0, t, h)
        L.rect(0, 0, w, bar)
        L.rect(0, (h - bar) / 2, w * 0.86, bar)
        L.rect(0, h - bar, w, bar)
    elif ch == "U":
        w = 0.84 * h
        r = w / 2
        L.parts.append("M0 0H{}V{}A{} {} 0 0 0 {} {}V0H{}V{}A{} {} 0 0 1 0 {}Z".format(
            fmt(t), fmt(h - r), fmt(r - t), fmt(r - t), fmt(w - t), fmt(h - r), fmt(w), fmt(h - r),
            fmt(r), fmt(r), fmt(h - r)))
    elif ch == "L":
        w = 0.62 * h
        L.rect(0, 0, t, h)
        L.rect(0, h - t * 0.85, w, t * 0.85)
    else:
        raise ValueError("no letterform for " + ch)
    return L, w


def wordmark(word, view_width, view_height, stroke_ratio, fill):
    h = float(view_height)
    t = stroke_ratio * h
    letters = [make_letter(ch, h, t) for ch in word]
    widths = sum(w for _, w in letters)
    tracking = (view_width - widths) / (len(letters) - 1)
    x = 0.0
    paths = []
    for letter, w in letters:
        paths.append(letter.path(x))
        x += w + tracking
    body = "\n".join('  <path d="{}"/>'.format(p) for p in paths)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + DOCTYPE + "\n"
            + '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 {} {}" width="{}" height="{}">\n'
            .format(view_width, view_height, view_width, view_height)
            + '<g fill="{}" fill-rule="nonzero">\n'.format(fill) + body + "\n</g>\n</svg>\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.dirname(here)
    documents = {
        "KORVANE_LOGO.svg": wordmark("KORVANE", 150424, 23764, 0.25, "#FFFFFF"),
        "QUORVEL_LOGO.svg": wordmark("QUORVEL", 4034, 291, 0.14, "#FFFFFF"),
    }
    for name, text in documents.items():
        with open(os.path.join(out, name), "w", newline="\n") as f:
            f.write(text)
        print("{}: {} bytes".format(name, len(text.encode("utf-8"))))


if __name__ == "__main__":
    main()
