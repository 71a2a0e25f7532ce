// SPDX-License-Identifier: AGPL-3.0-or-later
#include "KnobImage.h"
#include "Pictures.h"

#include <cmath>

KnobImage::KnobImage()
{
    // The image cache keys on the data's address, so every knob shares the
    // pixels that the first one decoded.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = Pictures::load (Pictures::firstKnobFrame + (int) i);
}

KnobImage::~KnobImage() = default;

void KnobImage::updateImage (float value)
{
    valueRange = maxValue - minValue;
    const auto factor = numFrames / valueRange;
    const auto position = (value - minValue) * factor;

    // Positions that are NaN or beyond the int range select frame 0, +inf
    // among them, where the last frame might be expected: converting such a
    // float to int is undefined, and frame 0 is the one answer for every
    // position that is no number of frames. The slider keeps its own values
    // within range, so only a value written past the panel comes here.
    auto index = 0;
    if (position >= -2147483648.0f && position < 2147483648.0f)
        index = (int) position;

    image = frames[(size_t) juce::jlimit (0, frameCount - 1, index)];
    repaint();
}

void KnobImage::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,
                                  float, float, float, juce::Slider&)
{
    if (image.isNull())
        return;

    g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
}
