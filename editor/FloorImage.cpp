#include "FloorImage.h"

#include "AurelleReverb_1_0_0_BinaryData.h"

FloorImage::FloorImage()
{
    const auto& resource = AurelleReverb_1_0_0_BinaryData::resources[301];
    image = juce::ImageCache::getFromMemory (resource.data, resource.size);
}

FloorImage::~FloorImage() = default;

void FloorImage::paint (juce::Graphics& g)
{
    if (image.isNull())
        return;

    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void FloorImage::resized() {}
