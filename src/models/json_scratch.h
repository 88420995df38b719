#pragma once

// What the reading of one Document learns as it goes, kept with the Document for the thread
// that parsed it (Value::scratch): the texts and local times that its records share
// (json_read.cpp). It goes with the Document.

#include "models/json_value.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>

namespace JsonRead::detail {

// Short texts already made into QStrings, two for each of a few hundred sets.
struct SharedTexts
{
    static constexpr std::size_t maxBytes = 32;
    static constexpr std::uint32_t sets = 128;
    struct Entry
    {
        std::uint32_t size = std::numeric_limits<std::uint32_t>::max(); // none yet
        char bytes[maxBytes];
        QString text;
    };
    Entry entries[sets][2];
    std::uint8_t older[sets] = {}; // the way to replace next
};

// Local date-times already worked out, by day and time of day.
struct LocalTimes
{
    static constexpr std::size_t size = 64;
    struct Entry
    {
        qint64 day = std::numeric_limits<qint64>::min(); // none yet
        int msecs = 0;
        QDateTime value;
    };
    Entry entries[size];
};

struct ReadScratch
{
    // Texts are shared once a reply has this many: a small reply does without.
    static constexpr std::uint32_t textsBeforeSharing = 64;
    std::uint32_t texts = 0;
    std::unique_ptr<SharedTexts> shared;
    std::unique_ptr<LocalTimes> localTimes;
};

} // namespace JsonRead::detail
