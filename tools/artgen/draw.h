/* tools/artgen/draw.h: the emblem, as a colour with coverage for any point. */
#ifndef ARTGEN_DRAW_H
#define ARTGEN_DRAW_H

typedef struct
{
    double r, g, b, a; /* straight (not premultiplied), 0..1 */
} Colour;

/* The emblem over a square of `size` pixels, averaged over the pixel (x, y),
   rows counted from the top. */
Colour EmblemPixel(int size, int x, int y);

#endif
