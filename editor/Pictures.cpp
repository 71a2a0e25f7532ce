// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Pictures.h"

#include "AurelleReverb_1_0_0_BinaryData.h"

namespace Pictures
{
    // Fails the build when a picture is added to or dropped from the compiled resource list
    // without the indices here being moved to match.
    static_assert (count == AurelleReverb_1_0_0_BinaryData::resourceCount,
                   "the pictures listed in CMakeLists.txt and the indices here must agree");

    juce::Image load (int index)
    {
        // Callers pass 0 to count - 1, such as firstKnobFrame + 300 for the last knob frame.
        const auto& resource = AurelleReverb_1_0_0_BinaryData::resources[index];
        return juce::ImageCache::getFromMemory (resource.data, resource.size);
    }
}
