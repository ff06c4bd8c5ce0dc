#include "core/jobs/uStamping.h"

#include "core/storage/uTumbralFile.h"

TStampingScheme ReadStampingScheme(const std::string& stored)
{
    if (stored == "1")
        return TStampingScheme::SystemCounter;
    if (stored == "2")
        return TStampingScheme::ItemCounter;
    return TStampingScheme::SystemItemCounter;
}

std::string StampingSchemeText(TStampingScheme scheme)
{
    return std::to_string(static_cast<int>(scheme));
}

std::vector<std::string> StampingItems(bool locks)
{
    if (locks)
        return {"SYS-LOCK-###", "SYS-###", "LOCK-###"};
    return {"SYS-KEY-###", "SYS-###", "KEY-###"};
}

std::string StampingPreview(const std::string& systemNumber,
                            TStampingScheme scheme,
                            const std::vector<std::string>& itemNumbers,
                            char letter)
{
    std::string prefix;
    if (!systemNumber.empty() && scheme != TStampingScheme::ItemCounter)
        prefix = systemNumber + "-";
    std::string text;
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            text += "\r\n";
        if (scheme == TStampingScheme::SystemCounter) {
            text += prefix + std::to_string(i + 1);
            continue;
        }
        std::string name = i < static_cast<int>(itemNumbers.size())
                               ? itemNumbers[i]
                               : std::string(1, letter) + std::to_string(i);
        text += prefix + name + "-1";
    }
    return text;
}

std::string ProjectStampingPreview(TTumbralFile& file, bool locks)
{
    std::vector<std::string> numbers;
    if (locks) {
        for (PLock l : file.LocksByOrder()) {
            if (numbers.size() == 5)
                break;
            numbers.push_back(l->lock_number);
        }
    } else {
        for (PKey k : file.KeysByOrder()) {
            if (numbers.size() == 5)
                break;
            numbers.push_back(k->key_number);
        }
    }
    return StampingPreview(file.GetInfo("SystemNumber"),
                           ReadStampingScheme(file.GetInfo(locks ? "LockStamping" : "KeyStamping")),
                           numbers,
                           locks ? 'L' : 'K');
}
