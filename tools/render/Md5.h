// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <array>

//==============================================================================
/** An MD5 digest (RFC 1321) built up piece by piece, as a FLAC file's
    signature of its decoded audio is: the framework's own MD5 takes all of
    its input at once.
*/
class Md5
{
public:
    Md5();

    void add (const juce::uint8* data, size_t numBytes);

    /** The 16 bytes of the digest of everything added; adds nothing more after. */
    std::array<juce::uint8, 16> finish();

private:
    void processBlock (const juce::uint8* block);

    std::array<juce::uint32, 4> state;
    std::array<juce::uint8, 64> pending {};
    size_t numPending = 0;
    juce::uint64 numBytes = 0;
};
