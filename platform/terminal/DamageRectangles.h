#pragma once

#include <vector>

#include "screen/Damage.h"

namespace dialclock {

// Extra pixels a merge may cover, by default, to save sending one more piece.
inline constexpr int defaultMergeAllowance = 2048;

// The damage as a few rectangles that hold every changed pixel: one per band of `bandHeight`
// rows, neighbours merged while that covers at most `mergeAllowance` pixels more than the two
// apart. Sending many small pieces costs a header each; sending one bounding box costs the pixels
// between the hands and the captions, so the allowance is what one piece's header is worth.
std::vector<Rect> damageRectangles(const Damage& damage, int bandHeight, int mergeAllowance = defaultMergeAllowance);
// The same into `rectangles`, whose room is kept from one call to the next.
void damageRectangles(const Damage& damage, int bandHeight, std::vector<Rect>& rectangles);
void damageRectangles(const Damage& damage, int bandHeight, int mergeAllowance, std::vector<Rect>& rectangles);

// The damage as rectangles, each holding whole bands of `bandHeight` rows, that cost least in all:
// a rectangle costs its pixels and `rectangleCost` more (what its command's header is worth in
// pixels), and of all ways to group neighbouring bands the cheapest is taken. Encoding a pixel
// costs the same wherever it is, so this sends far fewer unchanged ones than a bounding box of a
// slanting hand. `rectangles` keeps its room from one call to the next.
void cheapestDamageRectangles(const Damage& damage, int bandHeight, int rectangleCost, std::vector<Rect>& rectangles);

}  // namespace dialclock
