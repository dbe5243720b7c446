#!/bin/bash
# im.sh with the JPEG size hint (-define jpeg:size=1200x1), the usual ImageMagick speed-up.
IM_HINT=1 exec "$(dirname "$0")/im.sh" "$@"
