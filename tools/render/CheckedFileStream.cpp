// SPDX-License-Identifier: AGPL-3.0-or-later
#include "CheckedFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CheckedFileStream::CheckedFileStream (const juce::File& file, juce::Result& s)
    : status (s)
{
    // O_EXCL makes the open fail if the file already exists, so nothing is overwritten; the
    // failure's errno then becomes the status through fail().
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (descriptor < 0)
        fail();
}

CheckedFileStream::~CheckedFileStream()
{
    if (descriptor < 0)
        return;

    // Flushing here means an fsync error, such as a full disk discovered late, still reaches
    // status when the stream is destroyed.
    flush();

    if (::close (descriptor) != 0)
        fail();
}

bool CheckedFileStream::fail()
{
    // Only the first error is kept, since later ones usually follow from it.
    if (status.wasOk())
        status = juce::Result::fail (std::strerror (errno));

    return false;
}

void CheckedFileStream::flush()
{
    if (descriptor >= 0 && ::fsync (descriptor) != 0)
        fail();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0 || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return fail();

    position = newPosition;
    return true;
}

juce::int64 CheckedFileStream::getPosition()
{
    return position;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (descriptor < 0)
        return false;

    for (auto* bytes = static_cast<const char*> (data); numBytes > 0;)
    {
        const auto written = ::write (descriptor, bytes, numBytes);

        if (written < 0)
        {
            // A write interrupted by a signal before writing anything is simply retried.
            if (errno == EINTR)
                continue;

            return fail();
        }

        // A short write advances past what was written and loops, so the rest is tried again and a
        // full disk ends in an error rather than silent loss.
        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }

    return true;
}
