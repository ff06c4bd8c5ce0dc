#include "core/storage/uRecordTraits.h"

#include <algorithm>
#include <cstdio>

const TRecordKind<RKey>& TKeyTraits::Kind()
{
    static const TRecordKind<RKey> kKind{
        .table = "keys",
        .idColumn = "key_id",
        .id = &RKey::key_id,
        .numberColumn = "key_number",
        .number = &RKey::key_number,
        .orderColumn = "key_order",
        .order = &RKey::key_order,
        .columns = {{"key_number", &RKey::key_number},
                    {"key_description", &RKey::key_description},
                    {"key_profile", &RKey::key_profile},
                    {"key_cuts", &RKey::key_cuts},
                    {"key_order", &RKey::key_order},
                    {"key_version", &RKey::key_version}},
        .numberRequired = "Error_KeyNumberRequired",
        .numberInUse = "Error_KeyNumberInUse",
        .numberHasControls = "Error_KeyNumberControlChars",
        .insertFailed = "Failed to insert key record",
        .link = &RKeyLock::key_id,
    };
    return kKind;
}

const TRecordKind<RLock>& TLockTraits::Kind()
{
    static const TRecordKind<RLock> kKind{
        .table = "locks",
        .idColumn = "lock_id",
        .id = &RLock::lock_id,
        .numberColumn = "lock_number",
        .number = &RLock::lock_number,
        .orderColumn = "lock_order",
        .order = &RLock::lock_order,
        .columns = {{"lock_number", &RLock::lock_number},
                    {"lock_description", &RLock::lock_description},
                    {"lock_profile", &RLock::lock_profile},
                    {"lock_pinning", &RLock::lock_pinning},
                    {"lock_order", &RLock::lock_order},
                    {"lock_version", &RLock::lock_version},
                    {"hardware_id", &RLock::hardware_id, true}},
        .numberRequired = "Error_LockNumberRequired",
        .numberInUse = "Error_LockNumberInUse",
        .numberHasControls = "Error_LockNumberControlChars",
        .insertFailed = "Failed To Insert into Locks",
        .link = &RKeyLock::lock_id,
    };
    return kKind;
}

bool HasControlCharacters(const std::string& text)
{
    return std::any_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string VisibleControls(const std::string& text)
{
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}
