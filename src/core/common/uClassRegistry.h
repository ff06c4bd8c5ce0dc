#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A list of registered classes (system types, numbering schemes, wizards, ...), filled at start in
// registration order and never emptied. It holds pointers to class records that live for the
// whole run (function-local statics of their units).
template <class T>
class TClassRegistry
{
public:
    // indexErrorText starts the message of an index out of range; the index follows it.
    explicit TClassRegistry(std::string indexErrorText)
        : m_indexErrorText(std::move(indexErrorText))
    {}

    TClassRegistry(const TClassRegistry&) = delete;
    TClassRegistry& operator=(const TClassRegistry&) = delete;

    // Appends the class unless it is registered already; returns its position either way.
    int Register(const T* cls)
    {
        for (size_t i = 0; i < m_classes.size(); ++i)
            if (m_classes[i] == cls)
                return static_cast<int>(i);
        m_classes.push_back(cls);
        return static_cast<int>(m_classes.size()) - 1;
    }

    int Count() const { return static_cast<int>(m_classes.size()); }

    // Raises std::out_of_range (the index error text followed by the index) outside the range.
    const T* Get(int index) const
    {
        if (index < 0 || index >= Count())
            throw std::out_of_range(m_indexErrorText + std::to_string(index));
        return m_classes[static_cast<size_t>(index)];
    }

    // The position of the first class that matches, or -1.
    int IndexOf(const std::function<bool(const T&)>& matches) const
    {
        for (size_t i = 0; i < m_classes.size(); ++i)
            if (matches(*m_classes[i]))
                return static_cast<int>(i);
        return -1;
    }

    // The first class that matches, or null.
    const T* Find(const std::function<bool(const T&)>& matches) const
    {
        int index = IndexOf(matches);
        return index < 0 ? nullptr : m_classes[static_cast<size_t>(index)];
    }

    const std::vector<const T*>& Classes() const { return m_classes; }

    auto begin() const { return m_classes.begin(); }

    auto end() const { return m_classes.end(); }

private:
    std::string m_indexErrorText;
    std::vector<const T*> m_classes;
};
