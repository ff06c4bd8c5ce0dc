/*
 * Gives engine tests a fixture that opens a new in-memory project before each test, sets the
 * generic in-line system type to strict rules (RelaxedRules off) and closes the file afterwards.
 * AddKey and AddLock insert rows whose order is the current count, and Link attaches a key to a
 * lock. BuildSimpleSystem uses these helpers to build a three-level tree of top key, masters and
 * change keys inside one bulk section.
 */
#pragma once

#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh in-memory project of the generic in-line type, closed again after the test.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file().NewFile(":memory:");
        type().RelaxedRules = false;
    }

    void TearDown() override { file().Close(); }

    static TTumbralFile& file() { return Global().ProjectFile(); }

    static TSystemType_GenericInline& type()
    {
        // Relies on NewFile having given the project a generic in-line system type; static_cast
        // does not check this.
        return *static_cast<TSystemType_GenericInline*>(file().GetSystemType());
    }

    PKey AddKey(const std::string& number, const std::string& cuts = {}, int64_t version = 0)
    {
        RKey k;
        k.key_number = number;
        k.key_cuts = cuts;
        k.key_version = version;
        // Taking KeyCount before the insert numbers keys 0, 1, 2 in insertion order when only
        // these helpers add rows, so the fourth key added gets order 3.
        k.key_order = file().KeyCount();
        return file().InsertKey(k);
    }

    PLock AddLock(const std::string& number)
    {
        RLock l;
        l.lock_number = number;
        l.lock_order = file().LockCount();
        return file().InsertLock(l);
    }

    void Link(PKey key, PLock lock) { file().SetKeyLock(key->key_id, lock->lock_id, true); }

    // The simple wizard's shape: a top key, M masters, K change keys each with its own lock.
    void BuildSimpleSystem(int masters, int changeKeys)
    {
        // All inserts and links below run between BeginBulk and EndBulk(true), so the file groups
        // them as one bulk operation.
        file().BeginBulk();
        PKey top = AddKey("T");
        std::vector<PKey> ms;
        for (int m = 0; m < masters; ++m)
            ms.push_back(AddKey("M" + std::to_string(m)));
        for (int m = 0; m < masters; ++m) {
            for (int k = 0; k < changeKeys; ++k) {
                std::string n = std::to_string(m) + "-" + std::to_string(k);
                PKey c = AddKey("C" + n);
                PLock l = AddLock("L" + n);
                // Each lock is opened by its own change key, its master and the top key. With
                // masters=2 and changeKeys=3 this gives 1+2+6=9 keys, 6 locks and 18 key-lock
                // links.
                file().AddKeyLock(c->key_id, l->lock_id);
                file().AddKeyLock(ms[m]->key_id, l->lock_id);
                file().AddKeyLock(top->key_id, l->lock_id);
            }
        }
        file().EndBulk(true);
    }
};
