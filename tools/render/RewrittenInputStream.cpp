// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RewrittenInputStream.h"

RewrittenInputStream::RewrittenInputStream (std::unique_ptr<juce::InputStream> s, std::vector<AudioFileHeader::Rewrite> r)
    : source (std::move (s)), rewrites (std::move (r))
{
}

// Length, position and seeking pass straight to the source; only read alters bytes.
juce::int64 RewrittenInputStream::getTotalLength()          { return source->getTotalLength(); }
bool RewrittenInputStream::isExhausted()                    { return source->isExhausted(); }
juce::int64 RewrittenInputStream::getPosition()             { return source->getPosition(); }
bool RewrittenInputStream::setPosition (juce::int64 p)      { return source->setPosition (p); }

int RewrittenInputStream::read (void* destBuffer, int maxBytesToRead)
{
    // The position before reading places the buffer within the file.
    const auto start = source->getPosition();
    const auto numRead = source->read (destBuffer, maxBytesToRead);
    auto* dest = static_cast<juce::uint8*> (destBuffer);

    for (const auto& rewrite : rewrites)
        for (size_t i = 0; i < rewrite.bytes.size(); ++i)
            if (const auto at = rewrite.offset + (juce::int64) i - start; at >= 0 && at < numRead)
                dest[at] = rewrite.bytes[i];

    return numRead;
}
