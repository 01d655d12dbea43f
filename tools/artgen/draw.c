/* tools/artgen/draw.c: the Corvane emblem. A rounded square shading from deep teal
   to sea green, a white ring open towards the upper right, a white dot in the gap
   (a file arriving), and a soft shadow under the square. Drawn by supersampling
   distance tests, so the edges and the shadow give a graded alpha channel. */
#include "draw.h"

#include <math.h>

#define SAMPLES 8

static double RoundedSquareDistance(double x, double y, double half, double radius)
{
    double qx = fabs(x) - (half - radius);
    double qy = fabs(y) - (half - radius);
    double ox = qx > 0 ? qx : 0;
    double oy = qy > 0 ? qy : 0;
    double inside = qx > qy ? qx : qy;
    return sqrt(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - radius;
}

/* One sample at (x, y) in units where the emblem spans -1..1, y growing downwards. */
static Colour Sample(double x, double y)
{
    Colour out = {0, 0, 0, 0};
    const double half = 0.84, radius = 0.28;
    double square = RoundedSquareDistance(x, y + 0.04, half, radius);
    if (square > 0)
    {
        /* shadow: fades out over a short distance below and right of the square */
        double shadow = RoundedSquareDistance(x - 0.05, y - 0.06, half, radius);
        if (shadow < 0.14)
        {
            double t = 1.0 - (shadow < 0 ? 0 : shadow) / 0.14;
            out.a = 0.35 * t * t;
        }
        return out;
    }
    /* body: vertical shading */
    double t = (y + 1.0) / 2.0;
    out.r = 0.05 + 0.08 * t;
    out.g = 0.33 + 0.30 * t;
    out.b = 0.47 + 0.12 * t;
    out.a = 1.0;

    double cx = x + 0.02, cy = y + 0.06;
    double distance = sqrt(cx * cx + cy * cy);
    double angle = atan2(-cy, cx); /* counter-clockwise from the right, y up */
    int onRing = distance > 0.33 && distance < 0.55;
    int inGap = angle > -0.15 && angle < 1.05;
    double dx = cx - 0.42, dy = cy + 0.30;
    int onDot = dx * dx + dy * dy < 0.11 * 0.11;
    if ((onRing && !inGap) || onDot)
    {
        out.r = out.g = out.b = 1.0;
    }
    return out;
}

Colour EmblemPixel(int size, int x, int y)
{
    Colour sum = {0, 0, 0, 0};
    for (int sy = 0; sy < SAMPLES; ++sy)
    {
        for (int sx = 0; sx < SAMPLES; ++sx)
        {
            double px = ((x + (sx + 0.5) / SAMPLES) / size) * 2.0 - 1.0;
            double py = ((y + (sy + 0.5) / SAMPLES) / size) * 2.0 - 1.0;
            Colour c = Sample(px, py);
            sum.r += c.r * c.a;
            sum.g += c.g * c.a;
            sum.b += c.b * c.a;
            sum.a += c.a;
        }
    }
    Colour out = {0, 0, 0, sum.a / (SAMPLES * SAMPLES)};
    if (sum.a > 0)
    {
        out.r = sum.r / sum.a;
        out.g = sum.g / sum.a;
        out.b = sum.b / sum.a;
    }
    return out;
}
