#!/usr/bin/python3
# Writes corners.txt: OpenCV's corners of the 9 x 6 board in the camera
# photographs of Debian's opencv-doc (left01.jpg .. right14.jpg), the
# reference the real-photograph detection test compares with. Run by hand
# where python3-opencv and opencv-doc are installed; the build never runs it.
#
# One line per image: its name, then "none" when OpenCV's finder finds no
# board, else the 54 corners as "x y" pairs in OpenCV's order, refined with
# cornerSubPix (window 11 x 11, as OpenCV's calibration sample does, but
# narrowed where the corners lie close together: see refine).

import glob
import os
import sys

import cv2
import numpy as np

PATTERN = (9, 6)
WINDOW = 11  # the half side of cornerSubPix's window, as OpenCV's calibration sample takes it
DATA = "/usr/share/doc/opencv-doc/examples/data"


def refine(gray, corners, criteria):
    """cornerSubPix per corner, its window at most 11 but never wider than
    0.3 of the distance to its nearest neighbour: on a steeply tilted board
    the corners lie 9 px apart, and a window that takes in the neighbours'
    edges pulls the corner towards them (by up to 5 px at the board's rim)."""
    points = corners.reshape(-1, 2)
    out = corners.copy()
    for i, p in enumerate(points):
        d = np.sqrt(((points - p) ** 2).sum(axis=1))
        d[i] = np.inf
        half = int(max(2, min(WINDOW, 0.3 * d.min())))
        out[i] = cv2.cornerSubPix(gray, corners[i:i + 1].copy(), (half, half), (-1, -1), criteria)
    return out


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corners.txt")
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(DATA, "left[0-9]*.jpg")) +
                   glob.glob(os.path.join(DATA, "right[0-9]*.jpg")))
    if not names:
        sys.exit("no photographs under " + DATA)
    criteria = (cv2.TERM_CRITERIA_EPS + cv2.TERM_CRITERIA_MAX_ITER, 30, 0.001)
    with open(out, "w") as f:
        f.write("# OpenCV %s findChessboardCorners + cornerSubPix (window narrowed to 0.3 of the corner spacing), "
                "pattern 9 x 6\n" % cv2.__version__)
        for name in names:
            gray = cv2.imread(os.path.join(DATA, name), cv2.IMREAD_GRAYSCALE)
            found, corners = cv2.findChessboardCorners(gray, PATTERN)
            if not found:
                f.write(name + " none\n")
                continue
            corners = refine(gray, corners, criteria)
            f.write(name + " " + " ".join("%.3f %.3f" % (p[0][0], p[0][1]) for p in corners) + "\n")


if __name__ == "__main__":
    main()
