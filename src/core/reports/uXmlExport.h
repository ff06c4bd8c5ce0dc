#pragma once

#include <iosfwd>
#include <memory>
#include <string>

class TFileFormat;
class TTumbralFile;
class TXmlNode;

// The open project's information values, hardware catalogue, keys, locks and links as one XML
// file (root "Tumbral.System"), written with TXmlNode: UTF-8, CR LF line ends, a TAB of indent
// per level, no declaration.
class TXmlExport
{
public:
    explicit TXmlExport(TTumbralFile& file);

    // The element tree. Raises "Invalid Node Name" for an information value whose name is no
    // element name.
    std::unique_ptr<TXmlNode> BuildTree();
    // Builds the tree and writes its text, with the progress window shown ("Exporting") at 0,
    // 10, 20, 30, 50 and 100 and hidden again in every case.
    void Write(std::ostream& out);
    // Writes the file beside its target and renames it into place: a failure leaves no partial
    // file and an earlier file unchanged.
    void Export(const std::string& path);

private:
    TTumbralFile& m_file;
    // Steps of the progress window while Write runs.
    bool m_progress = false;
    void Step(int percent);
};

// The XML file as a registered export format ("actExportXML", "export-xml").
const TFileFormat& XmlFileFormat();
