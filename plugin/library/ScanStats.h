#pragma once

#include <cstdint>

/** The counters of one scan, as the scan report and the completion message show them. */
struct ScanStats
{
    int32_t enumerated = 0;  // files and identifiers the enumeration found
    int32_t succeeded = 0;   // items the scanner program described
    int32_t skipped = 0;     // items left out because they are on the crash list
    int32_t empty = 0;       // items that gave no output or output that was not a description
    int32_t startFailed = 0; // items whose scanner program could not be found or started
    int32_t types = 0;       // plug-in types found
    int32_t instruments = 0; // of those, instruments
    int32_t effects = 0;     // of those, everything else
};
