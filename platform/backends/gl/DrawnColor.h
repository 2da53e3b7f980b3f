// platform/backends/gl/DrawnColor.h — the colour a renderer actually draws for a scene colour.
//
// The game's palette stores an alpha byte of 1, so its colours arrive with alpha 1/255; they are
// meant opaque, and are drawn so. Every other alpha is taken as it is, clamped to 0..1.
#pragma once
#include "platform/core/Color.h"

float DrawnAlpha(float alpha);
Color DrawnColor(const Color& color);
// Whether the colour needs blending once the rule above has been applied.
bool IsTranslucent(const Color& drawn);
