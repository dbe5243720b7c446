"""Jobs A and B with Pillow over one folder (the jobs: common.sh).

usage: pillow_job.py JOB QUALITY CORES IN_DIR OUT_DIR ASSETS_DIR FONT_FILE

The 600 px picture is made the way Image.thumbnail makes one: a JPEG is decoded at the
smallest DCT scale that keeps at least twice the target size (draft), the picture is then
reduced by a whole factor while it stays at least twice the target, and a Lanczos resize
takes it to the target. CORES > 1 runs a pool of that many worker processes.
"""
import os
import sys
from multiprocessing import Pool

from PIL import Image, ImageDraw, ImageFont

TARGET_W = 600
TEXT = "Mevo图片批处理"
TEXT_PX = 12
MARGIN = 5
GAP = 2.0  # decode and reduce down to no less than twice the target
EXTENSIONS = (".jpg", ".jpeg", ".png", ".gif", ".bmp")

settings = {}


def setup(job, quality, out_dir, assets, font_file):
    settings.update(job=job, quality=quality, out_dir=out_dir)
    if job == "B":
        settings["frame"] = Image.open(os.path.join(assets, "frame.png")).convert("RGBA")
        settings["mark"] = Image.open(os.path.join(assets, "watermark.png")).convert("RGBA")
        settings["font"] = ImageFont.truetype(font_file, TEXT_PX)


def small_picture(path):
    im = Image.open(path)  # a GIF opens on its first frame
    w, h = im.size
    size = (TARGET_W, max(1, round(h * TARGET_W / w)))
    if im.format == "JPEG":
        im.draft(None, (int(size[0] * GAP), int(size[1] * GAP)))
    if im.mode == "P":
        im = im.convert("RGBA" if "transparency" in im.info else "RGB")
    elif im.mode in ("LA", "PA") or (im.mode in ("L", "RGB") and "transparency" in im.info):
        im = im.convert("RGBA")
    elif im.mode not in ("RGB", "RGBA", "L"):
        im = im.convert("RGB")
    im = im.resize(size, Image.LANCZOS, reducing_gap=GAP)
    if im.mode == "RGBA":
        white = Image.new("RGB", im.size, (255, 255, 255))
        white.paste(im, mask=im)
        im = white
    return im


def run_one(path):
    im = small_picture(path)
    if settings["job"] == "B":
        im = im.convert("RGB")
        w, h = im.size
        frame = settings["frame"].resize((w, h), Image.BILINEAR)
        im.paste(frame, (0, 0), frame)
        mark = settings["mark"]
        im.paste(mark, (w - mark.width - MARGIN, h - mark.height - MARGIN), mark)
        # right edge and ascender line at the margins
        ImageDraw.Draw(im).text((w - MARGIN, MARGIN - 1), TEXT, font=settings["font"], fill=(0, 0, 0), anchor="ra")
    name = os.path.splitext(os.path.basename(path))[0] + ".jpg"
    im.save(os.path.join(settings["out_dir"], name), "JPEG", quality=settings["quality"])


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    job, quality, cores, in_dir, out_dir, assets, font_file = argv
    files = sorted(os.path.join(in_dir, f) for f in os.listdir(in_dir)
                   if f.lower().endswith(EXTENSIONS) and os.path.isfile(os.path.join(in_dir, f)))
    os.makedirs(out_dir, exist_ok=True)
    args = (job, int(quality), out_dir, assets, font_file)
    if int(cores) <= 1:
        setup(*args)
        for f in files:
            run_one(f)
        return
    with Pool(int(cores), initializer=setup, initargs=args) as pool:
        for _ in pool.imap_unordered(run_one, files, chunksize=1):
            pass


if __name__ == "__main__":
    main(sys.argv[1:])
