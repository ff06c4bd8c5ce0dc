/*
 * Builds a small XML element tree and turns it into text. Each parent owns its children through
 * unique_ptr, and each child keeps a plain pointer back to its parent; AddChild, RemoveChild and
 * the destructor keep both sides in step. SetName and SetAttribute check names only loosely. The
 * XML naming rules, including prefixes resolved up the parent chain, are checked only by
 * CheckNames while writing. AppendEscaped escapes text and attribute values, so bytes that are not
 * UTF-8 or are not allowed in XML cannot spoil the output.
 */
#include "core/reports/uXmlNode.h"

#include "core/common/uFileNames.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

const char* const kInvalidNodeName = "Invalid Node Name";
const char* const kInvalidAttributeName = "Invalid Atrribute Name";

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsValidName(const std::string& name)
{
    for (char c : name) {
        // An empty name never enters the loop and is accepted. Spaces and control characters are
        // refused here.
        if (!IsLetter(c) && !IsDigit(c) && c != '#' && c != '.' && c != '_' && c != ':')
            return false;
    }
    return true;
}

// A name without a colon as XML namespaces allow it (for names that passed IsValidName).
bool IsNCName(std::string_view s)
{
    // The first character must be a letter or '_', so "_a" passes and "1a" fails. '#' and ':' are
    // refused anywhere.
    if (s.empty() || !(IsLetter(s[0]) || s[0] == '_'))
        return false;
    for (char c : s) {
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '_')
            return false;
    }
    return true;
}

// Splits "prefix:local"; false when the name is no qualified name.
bool SplitQName(const std::string& name, std::string_view& prefix, std::string_view& local)
{
    // Only the first colon splits. "a:b:c" gives the local part "b:c", which then fails because
    // IsNCName refuses ':'.
    const size_t colon = name.find(':');
    if (colon == std::string::npos) {
        prefix = {};
        local = name;
        return IsNCName(local);
    }
    prefix = std::string_view(name).substr(0, colon);
    local = std::string_view(name).substr(colon + 1);
    return IsNCName(prefix) && IsNCName(local);
}

bool IsBlankOrControl(char c)
{
    // The cast keeps bytes of 0x80 and above out. As a signed char they would be negative and
    // count as blanks, so Trimmed would cut UTF-8 text.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(const std::string& s)
{
    size_t first = 0;
    size_t last = s.size();
    while (first < last && IsBlankOrControl(s[first]))
        ++first;
    while (last > first && IsBlankOrControl(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when it is not one.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they can only start overlong forms. Example: "é" is
        // C3 A9, so cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, code points past U+10FFFF and surrogates. For example, E0 80 80
    // decodes to 0, which is below the minimum of 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Appends s escaped for element text or (attribute) a quoted attribute value. Characters XML
// cannot carry are dropped and bytes that are not UTF-8 become U+FFFD, so that whatever the
// data holds, the file stays well-formed.
void AppendEscaped(std::string& out, std::string_view s, bool attribute)
{
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t len = Utf8Sequence(s, i, cp);
        if (len == 0) {
            // Each bad byte gives one U+FFFD, and decoding starts again at the next byte. A
            // truncated three-byte sequence therefore gives up to three replacements.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const char c = s[i];
        if (len == 1) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // An attribute value sits inside double quotes, so '"' must be escaped there. Tab,
                // LF and CR become character references because a parser would turn the literal
                // characters into spaces.
                out += attribute ? "&quot;" : "\"";
                break;
            case '\t':
                out += attribute ? "&#9;" : "\t";
                break;
            case '\n':
                out += attribute ? "&#10;" : "\n";
                break;
            case '\r':
                out += attribute ? "&#13;" : "\r";
                break;
            default:
                // The other control characters have no place in XML 1.0, not even escaped.
                if (static_cast<unsigned char>(c) >= 0x20)
                    out += c;
                break;
            }
        } else if (cp != 0xFFFE && cp != 0xFFFF) {
            out.append(s.substr(i, len));
        }
        i += len;
    }
}

} // namespace

TXmlNode::TXmlNode(const std::string& name)
{
    SetName(name);
}

TXmlNode::~TXmlNode()
{
    if (m_parent) {
        // Only reached when the node is freed outside its parent: let the parent forget it.
        auto& siblings = m_parent->m_children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                // release comes before erase, so the vector does not delete this node a second
                // time while it is already being destroyed.
                it->release();
                siblings.erase(it);
                break;
            }
        }
    }
    while (!m_children.empty()) {
        // The parent pointer is cleared first, so the child's destructor does not search this
        // vector while it is shrinking.
        m_children.back()->m_parent = nullptr;
        m_children.pop_back();
    }
}

void TXmlNode::SetName(const std::string& name)
{
    if (!IsValidName(name))
        throw std::runtime_error(kInvalidNodeName);
    m_name = name;
}

std::unique_ptr<TXmlNode> TXmlNode::NewNode() const
{
    return std::make_unique<TXmlNode>();
}

TXmlNode& TXmlNode::AddNew()
{
    return AddChild(NewNode());
}

TXmlNode& TXmlNode::AddNew(const std::string& name)
{
    std::unique_ptr<TXmlNode> node = NewNode();
    // The name is set before AddChild, so an invalid name throws while the node is still local and
    // the tree stays as it was.
    node->SetName(name);
    return AddChild(std::move(node));
}

TXmlNode& TXmlNode::AddChild(std::unique_ptr<TXmlNode>&& node)
{
    if (!node)
        throw std::invalid_argument("[TXmlNode.AddChild] No node");
    if (node->m_parent)
        throw std::runtime_error("This xml node is already assigned to a parent");
    // A root has no parent and passes the check above. Adding a node under one of its own
    // descendants is still caught here, because that node turns up while walking up the ancestors.
    for (const TXmlNode* p = this; p; p = p->m_parent) {
        if (p == node.get())
            throw std::runtime_error("[TXmlNode.AddChild] A node cannot hold itself");
    }
    // Room first, so that the push cannot fail once the parent is set; growing by doubling keeps
    // a parent of 200,000 children linear.
    if (m_children.size() == m_children.capacity())
        m_children.reserve(std::max<size_t>(8, 2 * m_children.size()));
    // The room was reserved above, so push_back cannot reallocate or throw after the parent is
    // set.
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return *m_children.back();
}

std::unique_ptr<TXmlNode> TXmlNode::RemoveChild(TXmlNode* node)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == node) {
            std::unique_ptr<TXmlNode> child = std::move(*it);
            // erase keeps the order of the other children. Removal is linear in the number of
            // children.
            m_children.erase(it);
            child->m_parent = nullptr;
            return child;
        }
    }
    return nullptr;
}

TXmlNode* TXmlNode::GetChild(int index) const
{
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

void TXmlNode::SetAttribute(const std::string& name, const std::string& value)
{
    if (!IsValidName(name))
        throw std::runtime_error(kInvalidAttributeName);
    const std::string key = Trimmed(name);
    for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
        if (it->name == key) {
            // An empty value removes the attribute. The attributes after it keep their order.
            if (value.empty())
                m_attributes.erase(it);
            else
                it->value = value;
            return;
        }
    }
    if (!value.empty())
        m_attributes.push_back({key, value, 0});
}

const RXmlAttribute* TXmlNode::GetAttribute(int index) const
{
    if (index < 0 || index >= AttributeCount())
        return nullptr;
    return &m_attributes[static_cast<size_t>(index)];
}

const RXmlAttribute* TXmlNode::FindAttribute(const std::string& name) const
{
    for (const auto& a : m_attributes) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

bool TXmlNode::SetAttributeData(const std::string& name, int64_t data)
{
    for (auto& a : m_attributes) {
        if (a.name == name) {
            a.data = data;
            return true;
        }
    }
    return false;
}

bool TXmlNode::IsPrefixDeclared(const std::string& prefix) const
{
    // The prefix "xml" is bound by the XML namespaces rules and needs no declaration.
    if (prefix == "xml")
        return true;
    const std::string declaration = "xmlns:" + prefix;
    // A declaration on this node or on any ancestor counts, and those are written before this
    // element.
    for (const TXmlNode* n = this; n; n = n->m_parent) {
        if (n->FindAttribute(declaration))
            return true;
    }
    return false;
}

void TXmlNode::CheckNames() const
{
    std::string_view prefix, local;
    // The element name must be an NCName or prefix:local, and its prefix may not be "xmlns". An
    // empty name fails here, so a node from AddNew() that was never named cannot be written.
    if (!SplitQName(m_name, prefix, local) || prefix == "xmlns"
        || (!prefix.empty() && !IsPrefixDeclared(std::string(prefix))))
        throw std::runtime_error(kInvalidNodeName);
    for (const auto& a : m_attributes) {
        bool ok = SplitQName(a.name, prefix, local);
        // "xmlns:p" declares p and needs no declaration itself, but "xmlns:xmlns" is refused. A
        // plain "xmlns" has no prefix and passes.
        if (ok && prefix == "xmlns")
            ok = local != "xmlns";
        else if (ok && !prefix.empty())
            ok = IsPrefixDeclared(std::string(prefix));
        if (!ok)
            throw std::runtime_error(kInvalidAttributeName);
    }
}

void TXmlNode::Write(
    std::string& out, int level, bool lineBreaks, bool lineFeeds, const std::string& indent) const
{
    // Earlier siblings may already be in out when this throws. ToText's local string is then lost,
    // so the caller receives no partial text.
    CheckNames();
    auto doIndent = [&]() {
        if (lineBreaks && !indent.empty()) {
            for (int i = 0; i < level; ++i)
                out += indent;
        }
    };
    auto newLine = [&]() {
        if (lineBreaks) {
            out += '\r';
            if (lineFeeds)
                out += '\n';
        }
    };

    doIndent();
    out += '<';
    out += m_name;
    for (const auto& a : m_attributes) {
        out += ' ';
        out += a.name;
        out += "=\"";
        AppendEscaped(out, a.value, true);
        out += '"';
    }
    // Only an element with no children and an empty m_text is self-closed. Text made only of
    // blanks gives "<a></a>".
    if (m_children.empty() && m_text.empty()) {
        out += "/>";
        newLine();
        return;
    }
    const std::string text = Trimmed(m_text);
    // Text of 81 characters after trimming, or text containing a CR, is put on its own line. Text
    // of 80 characters stays inline, as in "<a>text</a>".
    const bool multiLine =
        !m_children.empty() || text.size() > 80 || text.find('\r') != std::string::npos;
    out += '>';
    if (multiLine)
        newLine();
    if (!text.empty()) {
        AppendEscaped(out, text, false);
        if (multiLine)
            newLine();
    }
    for (const auto& child : m_children)
        child->Write(out, level + 1, lineBreaks, lineFeeds, indent);
    if (multiLine)
        doIndent();
    out += "</";
    out += m_name;
    out += '>';
    // The outermost element gets no line break after its closing tag. A self-closed element at
    // level 0 still gets one from the branch above.
    if (level > 0)
        newLine();
}

std::string
TXmlNode::ToText(int level, bool lineBreaks, bool lineFeeds, const std::string& indent) const
{
    std::string out;
    // Write appends into a string that starts empty, so level only sets the indentation.
    Write(out, level, lineBreaks, lineFeeds, indent);
    return out;
}

std::string TXmlNode::AsText() const
{
    return ToText(0, true, true, "\t");
}

void TXmlNode::SaveToFile(const std::string& path) const
{
    // The file receives exactly the text AsText builds, so a naming error throws before the file
    // is touched.
    WriteFileReplacing(path, AsText());
}
