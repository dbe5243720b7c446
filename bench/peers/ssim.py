"""ssim.py REFERENCE PICTURE [PICTURE ...]

For each PICTURE against REFERENCE: SSIM of the luma plane and PSNR over R, G and B.
SSIM is Wang et al. (2004) with a Gaussian window (sigma 1.5, cut at 3.5 sigma: 11x11),
K1 = 0.01, K2 = 0.03, L = 255, averaged over the picture. The luma is BT.601 full range, as
JPEG stores it; a JPEG's Y plane is taken as decoded, before any colour conversion, so SSIM
judges the resampling and the luma quantisation, not the chroma subsampling. PSNR does see
the chroma. When the sizes differ (a height rounded the other way), the common top-left
part is compared.
Prints: PICTURE <TAB> SSIM <TAB> PSNR_dB
"""
import sys

import numpy as np
from PIL import Image
from scipy.ndimage import gaussian_filter


def rgb_plane(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def luma_plane(path):
    im = Image.open(path)
    if im.format == "JPEG" and im.mode == "RGB":
        im.draft("YCbCr", im.size)  # libjpeg hands over Y, Cb and Cr as stored
    if im.mode != "L":
        im = (im if im.mode == "YCbCr" else im.convert("RGB").convert("YCbCr")).getchannel(0)
    return np.asarray(im, dtype=np.float64)


def ssim(a, b):
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2

    def blur(x):
        return gaussian_filter(x, 1.5, truncate=3.5)

    mu_a, mu_b = blur(a), blur(b)
    var_a = blur(a * a) - mu_a * mu_a
    var_b = blur(b * b) - mu_b * mu_b
    cov = blur(a * b) - mu_a * mu_b
    index = ((2 * mu_a * mu_b + c1) * (2 * cov + c2)) / ((mu_a * mu_a + mu_b * mu_b + c1) * (var_a + var_b + c2))
    return float(index.mean())


def psnr(a, b):
    mse = float(np.mean((a - b) ** 2))
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def compare(reference, picture):
    ra, pa = rgb_plane(reference), rgb_plane(picture)
    ry, py = luma_plane(reference), luma_plane(picture)
    h, w = min(ra.shape[0], pa.shape[0]), min(ra.shape[1], pa.shape[1])
    return ssim(ry[:h, :w], py[:h, :w]), psnr(ra[:h, :w], pa[:h, :w])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for picture in sys.argv[2:]:
        s, p = compare(sys.argv[1], picture)
        print(f"{picture}\t{s:.5f}\t{p:.2f}")
