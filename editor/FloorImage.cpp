// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FloorImage.h"
#include "Pictures.h"

FloorImage::FloorImage()
    : image (Pictures::load (Pictures::floor))
{
}

FloorImage::~FloorImage() = default;

void FloorImage::paint (juce::Graphics& g)
{
    if (image.isNull())
        return;

    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

// The picture is stretched at paint time to whatever the size is: nothing to do here.
void FloorImage::resized() {}
