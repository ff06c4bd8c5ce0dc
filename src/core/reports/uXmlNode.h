#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RXmlAttribute
{
    std::string name;
    std::string value; // unescaped
    int64_t data = 0;  // kept with the attribute for the caller's own use
};

// A small XML element tree: a name, attributes in order of creation, a text and child
// elements, written out as indented text. Every failing call leaves the tree as it was.
// Errors are std::runtime_error with the texts "Invalid Node Name", "Invalid Atrribute Name"
// and "This xml node is already assigned to a parent".
class TXmlNode
{
public:
    TXmlNode() = default;
    explicit TXmlNode(const std::string& name);
    virtual ~TXmlNode();
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    TXmlNode* Parent() const { return m_parent; }

    const std::string& Name() const { return m_name; }

    // Every character one of "#", ".", "_", ":", a digit or an ASCII letter; empty is
    // accepted here. Writing checks the stricter XML rule (see ToText).
    void SetName(const std::string& name);

    const std::string& Text() const { return m_text; }

    void SetText(const std::string& text) { m_text = text; }

    // A new child at the end, made by NewNode.
    TXmlNode& AddNew();
    // The same, named; an invalid name adds nothing.
    TXmlNode& AddNew(const std::string& name);
    // Takes the node over as the last child. A node that already has a parent (or that holds
    // this node) is refused and stays with its owner.
    TXmlNode& AddChild(std::unique_ptr<TXmlNode>&& node);
    // Hands the child back to the caller with its parent cleared; null when it is no child.
    std::unique_ptr<TXmlNode> RemoveChild(TXmlNode* node);

    int ChildCount() const { return static_cast<int>(m_children.size()); }

    // The child at index, null outside 0 ... ChildCount() - 1.
    TXmlNode* GetChild(int index) const;

    // Sets, replaces or (with an empty value) removes the attribute; an empty value for an
    // attribute that does not exist does nothing.
    void SetAttribute(const std::string& name, const std::string& value);

    int AttributeCount() const { return static_cast<int>(m_attributes.size()); }

    // The attribute at index (null outside the range) or by name (null when absent).
    const RXmlAttribute* GetAttribute(int index) const;
    const RXmlAttribute* FindAttribute(const std::string& name) const;
    // Sets the data kept with an existing attribute; false when there is none of that name.
    bool SetAttributeData(const std::string& name, int64_t data);

    // The element and its descendants as text, indented by indent per level when lineBreaks is
    // set; a new line is CR, followed by LF when lineFeeds is set. Every element and attribute
    // name must follow XML's Name rule (with declared prefixes), so that the text is
    // well-formed; the first that does not raises its error.
    std::string ToText(int level, bool lineBreaks, bool lineFeeds, const std::string& indent) const;

    // ToText(0, true, true, TAB).
    std::string AsText() const;

    // Writes AsText to the file (no XML declaration, no byte order mark), beside it first and
    // then renamed into place. Throws std::system_error naming the file when it cannot.
    void SaveToFile(const std::string& path) const;

protected:
    // Makes the node that AddNew adds; a derived tree gives its own kind.
    virtual std::unique_ptr<TXmlNode> NewNode() const;

private:
    bool IsPrefixDeclared(const std::string& prefix) const;
    void CheckNames() const;
    void Write(std::string& out,
               int level,
               bool lineBreaks,
               bool lineFeeds,
               const std::string& indent) const;

    TXmlNode* m_parent = nullptr;
    std::string m_name;
    std::vector<RXmlAttribute> m_attributes;
    std::string m_text;
    std::vector<std::unique_ptr<TXmlNode>> m_children;
};
