#include "engine/uSystemType.h"

#include <stdexcept>
#include <vector>

namespace {

std::vector<const TSystemTypeClass*>& Classes()
{
    static std::vector<const TSystemTypeClass*> classes;
    return classes;
}

} // namespace

int RegisterSystemTypeClass(const TSystemTypeClass* cls)
{
    auto& list = Classes();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == cls)
            return static_cast<int>(i);
    list.push_back(cls);
    return static_cast<int>(list.size()) - 1;
}

int SystemTypeClassCount()
{
    return static_cast<int>(Classes().size());
}

const TSystemTypeClass* GetSystemTypeClass(int index)
{
    if (index < 0 || index >= SystemTypeClassCount())
        throw std::out_of_range("SystemTypeClass index out of bounds " + std::to_string(index));
    return Classes()[index];
}

const TSystemTypeClass* FindSystemTypeClass(const std::string& identifier)
{
    if (identifier.empty())
        return nullptr;
    for (auto* cls : Classes())
        if (cls->Identifier == identifier)
            return cls;
    return nullptr;
}
