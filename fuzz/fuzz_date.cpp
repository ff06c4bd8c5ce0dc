// The SQL layer's reading of date-times written as text (a date column of a file, a typed date).
#include "FuzzSupport.h"
#include "core/common/uClock.h"
#include "core/storage/uMinDatabase.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = InputText(data, size);
    TDateTime value = 0;
    if (TryReadDateText(text, value)) {
        // A date read is a real moment, and it reads back as the same moment.
        int y, m, d, h, n, s, ms;
        DecodeDateTime(value, y, m, d, h, n, s, ms);
        FUZZ_CHECK(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31 && h >= 0
                       && h <= 23 && n >= 0 && n <= 59 && s >= 0 && s <= 59 && ms >= 0 && ms <= 999,
                   text);
        TDateTime again = -1;
        FUZZ_CHECK(TryEncodeDateTime(y, m, d, h, n, s, ms, again)
                       && std::fabs(again - value) < kOneSecond / 1000,
                   text);
    }
    // The same text as a column's value: read as every kind a caller may ask for.
    TMinField field;
    field.SetAsUTF8String(text);
    FUZZ_CHECK(field.AsDateTime() == (TryReadDateText(text, value) ? value : 0.0), text);
    (void)field.AsInteger();
    (void)field.AsFloat();
    field.SetAsDateTime(field.AsDateTime());
    (void)field.AsString();
    return 0;
}
