/*
 * Checks how TXmlNode turns a tree of named elements, ordered attributes and text into XML text,
 * comparing the AsText, ToText and SaveToFile output byte for byte. Names are checked twice: by a
 * character rule when they are set, and by the XML name and prefix rules when the tree is written.
 * A bad name can therefore sit in a tree until output throws. Children are owned through
 * unique_ptr and move between parents with RemoveChild and AddChild, which keep Parent in step.
 * Each attribute also carries an integer data field beside its value.
 */
#include "TestSupport.h"
#include "core/reports/uXmlNode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

// Runs f and returns the message of the std::exception it throws, or an empty string when it
// returns normally, so errors can be compared with EXPECT_EQ.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(XmlNode, WritesTheTree)
{
    // One output case: what labels a failure, build shapes a root that starts out named A, and
    // text is the exact AsText result with its line ends.
    struct TCase
    {
        const char* what;
        std::function<void(TXmlNode&)> build;
        std::string text;
    };

    // Text of 80 bytes still fits between the tags on one line, while 81 bytes goes on lines of
    // its own, so these two lengths pin the limit from both sides.
    const std::string text80(80, 'x');
    const std::string text81(81, 'x');
    const TCase cases[] = {
        {"empty root", [](TXmlNode&) {}, "<A/>\r\n"},
        {"child with text",
         [](TXmlNode& r) {
             r.SetName("R");
             r.AddNew("A").SetText("x");
         },
         "<R>\r\n\t<A>x</A>\r\n</R>"},
        {"attributes in order, escaped",
         [](TXmlNode& r) {
             r.SetAttribute("b", "say \"<&>\"");
             r.SetAttribute("a", "1");
             r.SetAttribute("b", "2"); // replaces, keeps its place
         },
         "<A b=\"2\" a=\"1\"/>\r\n"},
        {"quote in an attribute",
         [](TXmlNode& r) { r.SetAttribute("v", "5\""); },
         "<A v=\"5&quot;\"/>\r\n"},
        {"empty value removes, never set is not written",
         [](TXmlNode& r) {
             r.SetAttribute("a", "1");
             r.SetAttribute("a", "");
             r.SetAttribute("b", "");
         },
         "<A/>\r\n"},
        {"element text escaped, quotes kept",
         [](TXmlNode& r) { r.SetText("a < b & \"c\" > d"); },
         "<A>a &lt; b &amp; \"c\" &gt; d</A>"},
        {"text trimmed", [](TXmlNode& r) { r.SetText("  x \r\n"); }, "<A>x</A>"},
        {"80 bytes on one line", [&](TXmlNode& r) { r.SetText(text80); }, "<A>" + text80 + "</A>"},
        {"81 bytes on lines of their own",
         [&](TXmlNode& r) { r.SetText(text81); },
         "<A>\r\n" + text81 + "\r\n</A>"},
        {"a CR puts the text on lines of its own, not indented",
         [](TXmlNode& r) {
             r.SetName("R");
             r.AddNew("A").SetText("1\r\n2");
         },
         "<R>\r\n\t<A>\r\n1\r\n2\r\n\t</A>\r\n</R>"},
        {"line breaks in attributes kept as references",
         [](TXmlNode& r) { r.SetAttribute("v", "1\r\n2\t3"); },
         "<A v=\"1&#13;&#10;2&#9;3\"/>\r\n"},
        {"characters XML cannot carry dropped, bad bytes replaced",
         [](TXmlNode& r) {
             r.SetAttribute("v", std::string("a\0b\x01\x1F", 5));
             r.SetText("c\x0B\x0C"
                       "d\xFF");
         },
         "<A v=\"ab\">cd\xEF\xBF\xBD</A>"},
        {"declared prefix",
         [](TXmlNode& r) {
             r.SetName("t:R");
             r.SetAttribute("xmlns:t", "urn:t");
             r.AddNew("t:A").SetAttribute("t:v", "1");
         },
         "<t:R xmlns:t=\"urn:t\">\r\n\t<t:A t:v=\"1\"/>\r\n</t:R>"},
    };
    // Each case gets a fresh root named A, so a case that renames the root or adds children cannot
    // leak into the next.
    for (const auto& c : cases) {
        TXmlNode root("A");
        c.build(root);
        EXPECT_EQ(root.AsText(), c.text) << c.what;
    }
}

TEST(XmlNode, ToTextSwitchesAndLevels)
{
    TXmlNode root("R");
    TXmlNode& a = root.AddNew("A");
    a.AddNew("B");
    a.SetText(" t ");
    // The arguments are the start level, a switch for line breaks, a switch choosing CRLF over a
    // bare CR, and the indent unit. With breaks off no indent is written either. In the second
    // call, B at level 2 gets two units, four spaces, while the text t is never indented.
    EXPECT_EQ(root.ToText(0, false, true, "\t"), "<R><A>t<B/></A></R>");
    EXPECT_EQ(root.ToText(0, true, false, "  "), "<R>\r  <A>\rt\r    <B/>\r  </A>\r</R>");
    // Started at level 1 with an empty indent unit, A is written without indentation and ends with
    // its own line break; its text comes before its child B.
    EXPECT_EQ(a.ToText(1, true, true, ""), "<A>\r\nt\r\n<B/>\r\n</A>\r\n");
    EXPECT_EQ(a.Text(), " t "); // writing trims a copy only
}

TEST(XmlNode, NamesAreChecked)
{
    TXmlNode node("A");
    // A refused name throws at once and leaves the node unchanged, as the counts below show. An
    // empty name passes here and is refused only when the node is written.
    EXPECT_EQ(ErrorOf([&] { node.SetName("a-b"); }), "Invalid Node Name");
    EXPECT_EQ(ErrorOf([&] { node.SetAttribute("a b", "1"); }), "Invalid Atrribute Name");
    EXPECT_EQ(ErrorOf([&] { node.SetAttribute("a-b", "1"); }), "Invalid Atrribute Name");
    EXPECT_EQ(ErrorOf([&] { node.AddNew("x y"); }), "Invalid Node Name");
    EXPECT_EQ(node.Name(), "A");
    EXPECT_EQ(node.AttributeCount(), 0);
    EXPECT_EQ(node.ChildCount(), 0);
    EXPECT_EQ(ErrorOf([&] { node.SetName(""); }), "");

    // Names the character rule lets through but XML does not are refused when written.
    struct TCase
    {
        std::string element, attribute, error;
    };

    // Each case names an element and at most one attribute, set to v. The error is the one AsText
    // throws, empty when the tree is written. xml:lang and a bare xmlns are written, but p:A and
    // p:a are refused because no xmlns:p declares their prefix.
    const TCase cases[] = {
        {"", "", "Invalid Node Name"},
        {"1A", "", "Invalid Node Name"},
        {".A", "", "Invalid Node Name"},
        {"A#", "", "Invalid Node Name"},
        {"p:A", "", "Invalid Node Name"}, // undeclared prefix
        {"xmlns:A", "", "Invalid Node Name"},
        {"A:", "", "Invalid Node Name"},
        {"A", "1a", "Invalid Atrribute Name"},
        {"A", "p:a", "Invalid Atrribute Name"},
        {"A", "a:b:c", "Invalid Atrribute Name"},
        {"_A.1", "xml:lang", ""},
        {"A", "xmlns", ""},
    };
    for (const auto& c : cases) {
        TXmlNode n(c.element);
        if (!c.attribute.empty())
            n.SetAttribute(c.attribute, "v");
        EXPECT_EQ(ErrorOf([&] { n.AsText(); }), c.error) << c.element << " " << c.attribute;
    }
}

TEST(XmlNode, ChildrenChangeHands)
{
    TXmlNode root("R");
    TXmlNode& a = root.AddNew("A");
    TXmlNode& b = root.AddNew("B");
    EXPECT_EQ(a.Parent(), &root);
    EXPECT_EQ(root.GetChild(1), &b);
    // GetChild returns null for an index past the last child instead of throwing.
    EXPECT_EQ(root.GetChild(2), nullptr);

    // RemoveChild hands ownership back to the caller and clears Parent; a second call with the
    // same pointer finds no such child and returns null.
    std::unique_ptr<TXmlNode> taken = root.RemoveChild(&a);
    ASSERT_EQ(taken.get(), &a);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.RemoveChild(&a), nullptr);

    b.AddChild(std::move(taken));
    EXPECT_EQ(a.Parent(), &b);

    // A node that has a parent is refused and stays where it was.
    std::unique_ptr<TXmlNode> alias(&a);
    EXPECT_EQ(ErrorOf([&] { root.AddChild(std::move(alias)); }),
              "This xml node is already assigned to a parent");
    ASSERT_TRUE(alias);
    alias.release();
    EXPECT_EQ(a.Parent(), &b);
    EXPECT_EQ(root.ChildCount(), 1);

    // A root cannot go below its own descendant.
    auto top = std::make_unique<TXmlNode>("T");
    TXmlNode& inner = top->AddNew("I");
    // top has no parent, yet inner lies below it, so putting top under inner would make a cycle.
    // AddChild throws and leaves ownership with the caller.
    EXPECT_NE(ErrorOf([&] { inner.AddChild(std::move(top)); }), "");
    ASSERT_TRUE(top);
    EXPECT_EQ(inner.ChildCount(), 0);
}

TEST(XmlNode, AttributesKeepData)
{
    TXmlNode node("A");
    node.SetAttribute("id", "7");
    // A new attribute starts with data 0. Setting its value again keeps the data attached by
    // SetAttributeData, which returns false for a name that is not present.
    EXPECT_EQ(node.FindAttribute("id")->data, 0);
    EXPECT_TRUE(node.SetAttributeData("id", 42));
    node.SetAttribute("id", "8");
    EXPECT_EQ(node.GetAttribute(0)->value, "8");
    EXPECT_EQ(node.GetAttribute(0)->data, 42);
    EXPECT_FALSE(node.SetAttributeData("other", 1));
    EXPECT_EQ(node.GetAttribute(1), nullptr);
}

TEST(XmlNode, SaveToFileWritesAsText)
{
    // The file is first filled with other content, so any stale bytes left by the save would fail
    // the comparison below.
    const std::string path = FreshDir("xml-save") + "/t.xml";
    std::ofstream(path) << "old content that is longer";
    TXmlNode root("Tumbral.System");
    root.AddNew("Info").SetAttribute("Name", "M\xC3\xBCller");
    root.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), root.AsText());
    EXPECT_EQ(bytes.str().rfind("<Tumbral.System>", 0), 0u); // no declaration, no BOM

    // A tree that cannot be written leaves the file as it was.
    root.AddNew("9");
    EXPECT_EQ(ErrorOf([&] { root.SaveToFile(path); }), "Invalid Node Name");
    std::ifstream again(path, std::ios::binary);
    std::stringstream after;
    after << again.rdbuf();
    EXPECT_EQ(after.str(), bytes.str());
}

} // namespace
