"""check_outputs.py JOB IN_DIR OUT_DIR [OUT_DIR ...]

Checks that a tool really did the job on every picture, so that no time is quoted for a
run that skipped work or wrote wrong pictures. For each picture of IN_DIR (the jobs:
common.sh), OUT_DIR/<name without extension>.jpg must
  - exist, be a JPEG and decode to the end,
  - be 600 px wide and round(600 * h / w) px high, give or take one pixel,
  - Job A: show a picture with transparency on white (its top-left corner),
  - Job B: show the frame at the left edge, the watermark's red dot at the bottom right
    and dark text ink at the top right.
Prints one line per fault and a count; exit status 1 when anything failed.
"""
import os
import sys

from PIL import Image

TARGET_W = 600
EXTENSIONS = (".jpg", ".jpeg", ".png", ".gif", ".bmp")
FRAME_RGB = (139, 26, 26)  # #8b1a1a, assets/frame.png
MARK = (120, 40)  # assets/watermark.png; its red dot is centred at (20, 20)
MARGIN = 5


def has_transparency(im):
    return im.mode in ("RGBA", "LA", "PA") or "transparency" in im.info


def luma(rgb):
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]


def faults(job, source, result):
    if not os.path.exists(result):
        return ["missing"]
    with Image.open(source) as s:
        w0, h0 = s.size
        transparent = has_transparency(s)
    want_h = round(h0 * TARGET_W / w0)
    try:
        out = Image.open(result)
        kind = out.format
        out.load()
    except Exception as e:  # anything a broken file raises
        return [f"does not decode: {e}"]
    if kind != "JPEG":
        return [f"a {kind} file, not a JPEG"]
    w, h = out.size
    if w != TARGET_W or abs(h - want_h) > 1:
        return [f"{w}x{h}, want {TARGET_W}x{want_h}"]
    px = out.convert("RGB").load()
    found = []
    if job == "A" and transparent and min(px[2, 2]) < 235:
        found.append(f"transparent corner is {px[2, 2]}, not white")
    if job == "B":
        edge = px[3, h // 2]
        if any(abs(a - b) > 40 for a, b in zip(edge, FRAME_RGB)):
            found.append(f"no frame at the left edge ({edge})")
        dot = px[w - MARGIN - MARK[0] + 20, h - MARGIN - MARK[1] + 20]
        if not (dot[0] > dot[1] + 60 and dot[0] > dot[2] + 60):
            found.append(f"no watermark dot at the bottom right ({dot})")
        ink = sum(1 for x in range(w - 100, w - MARGIN) for y in range(MARGIN, MARGIN + 7) if luma(px[x, y]) < 35)
        if ink < 15:
            found.append(f"no text at the top right ({ink} dark pixels)")
    return found


def main(argv):
    if len(argv) < 3 or argv[0] not in ("A", "B"):
        sys.exit(__doc__)
    job, in_dir, out_dirs = argv[0], argv[1], argv[2:]
    sources = sorted(f for f in os.listdir(in_dir)
                     if f.lower().endswith(EXTENSIONS) and os.path.isfile(os.path.join(in_dir, f)))
    if not sources:
        sys.exit(f"no pictures in {in_dir}")
    passed = failed = 0
    for out_dir in out_dirs:
        for f in sources:
            result = os.path.join(out_dir, os.path.splitext(f)[0] + ".jpg")
            found = faults(job, os.path.join(in_dir, f), result)
            if found:
                failed += 1
                print(f"FAIL {result}: {'; '.join(found)}")
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
