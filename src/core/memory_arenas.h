#pragma once

namespace mevo {

// Lets the C library keep one heap for every thread, unless MALLOC_ARENA_MAX says otherwise.
// A run decodes and renders pictures on worker threads and frees them on others; with a
// heap per thread each keeps the space its pictures left, and a run's peak grows with the
// number of threads and of differently sized pictures (a run of three profiles over the
// corpus: 219 MiB against 157 MiB with one heap, at the same speed). Call first in main(),
// before any thread starts. Does nothing outside glibc.
void useOneHeapForAllThreads();

// Gives the pages of freed memory back to the system (malloc_trim) when more than 64 MiB
// lie unused in the heap. Called after each picture: the large buffers of one picture leave
// holes the next picture's differently sized ones do not fill, and without it a run's
// resident memory creeps up with the number of pictures (1,000 pictures in three profiles:
// 225-259 MiB, with it about 185 MiB).
void releaseFreedMemory();

} // namespace mevo
