// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** A new file to write, which writes every byte or says why not. Unlike a
    plain file stream it retries short writes, so that a full disk is reported
    as such, and it reports the errors of its last flush when it is closed,
    after whoever owns it (an audio format writer) has gone.
*/
class CheckedFileStream final : public juce::OutputStream
{
public:
    /** Creates the file, which must not exist. The first error, if any, goes to
        status, which must outlive the stream.
    */
    CheckedFileStream (const juce::File& file, juce::Result& status);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept   { return descriptor >= 0; }

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool fail();

    juce::Result& status;
    int descriptor = -1;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
