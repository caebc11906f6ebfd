// The picture the loading screen, the preview, the settings sample and the logo share: an
// old town against a dusk sky, from deep blue overhead to a warm glow at the horizon with
// the sun going down behind the roofs, two rows of houses and towers in silhouette and a
// few lit windows. Positions are fractions of the picture (x of its width, heights of its
// height), so the same town is drawn at every size.
#pragma once

#include "tools/vorn-uiart/Raster.h"

namespace Vorn {

namespace UiArt {

struct TownView {
    float ground;  // height of the street line, fraction of the picture height
    float scale;   // multiplies every building height (1 for the full picture)
    bool stars;    // worth drawing only on large pictures
    bool clouds;
    bool windows;  // too small to draw on a strip of roofs
};

// Sky, sun, clouds and stars: every pixel of the canvas becomes opaque.
void DrawDuskSky(Canvas& canvas, const TownView& view);
// Far and near rows of roofs with their lit windows, over whatever the canvas holds.
void DrawTown(Canvas& canvas, const TownView& view);
// Darkens the picture towards its corners, as an old lens does.
void ApplyVignette(Canvas& canvas, float strength);
// Grain, a few scratches and dust in the picture's own colours. The brown tones of the
// film look are not part of it: the settings dialog tones the picture by the user's
// film strength itself.
void ApplyFilmWear(Canvas& canvas);

} // namespace UiArt

} // namespace Vorn
