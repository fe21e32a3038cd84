#pragma once

/*  Whether the engine's stages take their vector paths (SSE2, which every x86-64 processor has)
    or the plain one, sample by sample. Both give the same values to the bit; defining
    LUMENFOLD_PLAIN_DSP builds the plain path on any processor, which the tests hold to the
    reference model too. */

#if defined (__SSE2__) && ! defined (LUMENFOLD_PLAIN_DSP)
 #include <emmintrin.h>
 #define LUMENFOLD_SSE 1
#else
 #define LUMENFOLD_SSE 0
#endif
