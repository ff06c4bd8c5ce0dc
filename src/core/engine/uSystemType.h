#pragma once

#include "common/TumbralTypes.h"

#include <functional>
#include <memory>
#include <string>

class TTumbralFile;
class TSystemType;

// A registered system type class: its class name, identifier and a way to make one.
struct TSystemTypeClass
{
    std::string ClassName;  // for example "TSystemType_GenericInline"
    std::string Identifier; // for example "Inline_Generic"
    std::function<std::unique_ptr<TSystemType>(TTumbralFile&)> Create;
    // Phrase codes of the display names; empty means the class name + ".ShortName"/".LongName".
    std::string ShortNameCode;
    std::string LongNameCode;

    std::string ShortName() const
    {
        return ShortNameCode.empty() ? ClassName + ".ShortName" : ShortNameCode;
    }

    std::string LongName() const
    {
        return LongNameCode.empty() ? ClassName + ".LongName" : LongNameCode;
    }
};

// The keying rules of a project's lock hardware family.
class TSystemType
{
public:
    explicit TSystemType(TTumbralFile& file) : m_file(file) {}

    TSystemType(const TSystemType&) = delete;
    TSystemType& operator=(const TSystemType&) = delete;
    virtual ~TSystemType() = default;

    virtual std::string Identifier() const = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual void UpdateControlsEnabled() {}
    virtual void RecalculateAllPinnings() {}

    TTumbralFile& File() const { return m_file; }

protected:
    TTumbralFile& m_file;
};

// Registry of system type classes, in registration order.
int RegisterSystemTypeClass(const TSystemTypeClass* cls);
int SystemTypeClassCount();
const TSystemTypeClass* GetSystemTypeClass(int index);
// The first registered class with this identifier, or null.
const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier);
