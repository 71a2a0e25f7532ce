// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "AudioFileHeader.h"

//==============================================================================
/** A stream that reads as its source does, except for a few byte ranges that
    read as given: a file's header made honest without copying the file.
*/
class RewrittenInputStream final : public juce::InputStream
{
public:
    RewrittenInputStream (std::unique_ptr<juce::InputStream> source, std::vector<AudioFileHeader::Rewrite> rewrites);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<AudioFileHeader::Rewrite> rewrites;

    JUCE_DECLARE_NON_COPYABLE (RewrittenInputStream)
};
