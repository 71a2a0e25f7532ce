// SPDX-License-Identifier: AGPL-3.0-or-later
#include "EffectBaseImage.h"
#include "Pictures.h"

EffectBaseImage::EffectBaseImage()
    : onImage (Pictures::load (Pictures::pedalOn)),
      offImage (Pictures::load (Pictures::pedalOff)),
      image (onImage)
{
}

EffectBaseImage::~EffectBaseImage() = default;

juce::Rectangle<int> EffectBaseImage::targetArea (int width, int height, float scale)
{
    // The mixed precision is deliberate: it fixes the exact pixel edges.
    const float margin = 1.0f - scale;
    return { (int) (0.5 * (double) ((float) width * margin)),
             (int) (((double) height * 0.6) * (double) margin),
             (int) ((double) width * 0.9),
             (int) ((double) height * 0.9) };
}

juce::Rectangle<float> EffectBaseImage::pictureArea() const
{
    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (image.getBounds().toFloat(), targetArea (getWidth(), getHeight(), scale).toFloat());
}

void EffectBaseImage::paint (juce::Graphics& g)
{
    if (image.isNull())
        return;

    g.drawImage (image, pictureArea(), juce::RectanglePlacement::stretchToFit);
}

// Placement is worked out at paint time from the current size: nothing to do here.
void EffectBaseImage::resized() {}
