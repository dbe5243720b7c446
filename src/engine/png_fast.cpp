// Placeholder: the whole-buffer PNG path lands here.
#include "engine/decoders_p.h"
