// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Md5.h"

#include <cmath>
#include <cstring>

namespace
{
    /** The sines' table of RFC 1321: the integer part of 2^32 |sin (i + 1)|. */
    const std::array<juce::uint32, 64>& sineTable()
    {
        // Built once on first use; a function-local static is initialised only once, even across
        // threads.
        static const auto table = []
        {
            std::array<juce::uint32, 64> t {};
            for (size_t i = 0; i < t.size(); ++i)
                t[i] = (juce::uint32) (juce::int64) std::floor (std::abs (std::sin ((double) i + 1.0)) * 4294967296.0);
            return t;
        }();
        return table;
    }

    // Called only with the shift amounts of processBlock, each between 4 and 23.
    juce::uint32 rotateLeft (juce::uint32 x, int n)
    {
        return (x << n) | (x >> (32 - n));
    }
}

// The four fixed starting words that every digest begins from.
Md5::Md5()
    : state { 0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u }
{
}

void Md5::processBlock (const juce::uint8* block)
{
    static constexpr int shifts[4][4] = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };
    const auto& sines = sineTable();
    juce::uint32 words[16];

    // The 64-byte block is read as 16 little-endian 32-bit words.
    for (int i = 0; i < 16; ++i)
        words[i] = juce::ByteOrder::littleEndianInt (block + 4 * i);

    auto a = state[0], b = state[1], c = state[2], d = state[3];

    for (int i = 0; i < 64; ++i)
    {
        // Each of the four rounds of 16 steps has its own mixing function f and its own order g in
        // which it visits the words.
        const auto round = i / 16;
        juce::uint32 f;
        int g;

        switch (round)
        {
            case 0:  f = (b & c) | (~b & d); g = i;                break;
            case 1:  f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2:  f = b ^ c ^ d;          g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d);       g = (7 * i) % 16;     break;
        }

        // The four registers move one place each step, with b taking the newly mixed value.
        const auto next = d;
        d = c;
        c = b;
        b = b + rotateLeft (a + f + sines[(size_t) i] + words[g], shifts[round][i % 4]);
        a = next;
    }

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Md5::add (const juce::uint8* data, size_t size)
{
    numBytes += size;

    while (size > 0)
    {
        // Bytes are staged in pending until it holds a full 64-byte block, so a large input passes
        // through in pieces of at most 64 bytes.
        const auto n = std::min (size, pending.size() - numPending);
        std::memcpy (pending.data() + numPending, data, n);
        numPending += n;
        data += n;
        size -= n;

        if (numPending == pending.size())
        {
            processBlock (pending.data());
            numPending = 0;
        }
    }
}

std::array<juce::uint8, 16> Md5::finish()
{
    // A one bit, zeros to 56 bytes of a block, then the length in bits.
    const auto bits = numBytes * 8;
    // bits is taken before padding, as add() counts the padding into numBytes too. With 60 bytes
    // pending, the one bit makes 61, zeros fill and process that block, and 56 more zeros start
    // the next; with 55 pending, no zero is needed.
    const juce::uint8 one = 0x80, zero = 0;
    add (&one, 1);

    while (numPending != 56)
        add (&zero, 1);

    juce::uint8 length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = (juce::uint8) (bits >> (8 * i));

    add (length, 8);

    std::array<juce::uint8, 16> digest {};
    // The digest is the four state words, each written low byte first.
    for (size_t i = 0; i < 16; ++i)
        digest[i] = (juce::uint8) (state[i / 4] >> (8 * (i % 4)));

    return digest;
}
