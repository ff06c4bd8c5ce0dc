/*
 * Builds xlsx and ods spreadsheet packages in memory for the reader tests. Xlsx puts together the
 * root and workbook relationship parts, a workbook listing the sheets, one worksheet part per
 * sheet, and optional shared strings and styles parts. ZipOf writes those parts to a temporary zip
 * file and reads the bytes back. Ods wraps table markup in a content part next to a mimetype
 * entry. XlsxTextRows turns cell references into rows of inline strings using ParseCellRef.
 */
#pragma once

// Hand-made workbook packages for the reader tests: just the parts the readers look at.
#include "core/io/uWorkbook.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

using TParts = std::vector<std::pair<std::string, std::string>>;

// A zip package of the parts, in memory.
inline std::string ZipOf(const TParts& parts)
{
    // The name combines the address of the parts vector with rand(), so packages built one after
    // another do not share a temporary file.
    const std::string path =
        (std::filesystem::temp_directory_path()
         / ("tumbral-zip-" + std::to_string(reinterpret_cast<uintptr_t>(&parts)) + "-"
            + std::to_string(std::rand()) + ".zip"))
            .string();
    int error = 0;
    // ZIP_TRUNCATE replaces any leftover file of the same name instead of adding to it.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("zip_open");
    for (const auto& [name, data] : parts) {
        // With freep 0 the source points at the caller's bytes without owning them; libzip reads
        // them only at zip_close, so parts must stay alive until then.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE lets a later part with the same name replace an earlier one instead of
        // failing.
        const zip_int64_t index = zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
        if (index < 0)
            throw std::runtime_error("zip_file_add");
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // The archive is written to disk only here, so a problem with any part surfaces at this call.
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(path);
    // Moving out of the stream hands over its buffer instead of copying the bytes.
    return std::move(bytes).str();
}

inline std::string XlsxRootRels()
{
    return "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Type=\"http://schemas."
           "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"xl/workbook.xml\"/></Relationships>";
}

inline std::string XlsxWorkbook(const std::vector<std::string>& names,
                                const std::string& workbookPr)
{
    std::string xml = "<?xml version=\"1.0\"?><workbook xmlns:r=\"r\">" + workbookPr + "<sheets>";
    // Sheet i gets sheetId i+1 and r:id rId(i+1), which matches the relationship ids that
    // XlsxWorkbookRels writes in the same order.
    for (size_t i = 0; i < names.size(); ++i)
        xml += "<sheet name=\"" + names[i] + "\" sheetId=\"" + std::to_string(i + 1)
               + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    return xml + "</sheets></workbook>";
}

inline std::string XlsxWorkbookRels(size_t sheets, bool strings, bool styles)
{
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string xml = "<?xml version=\"1.0\"?><Relationships>";
    for (size_t i = 0; i < sheets; ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + base
               + "worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>";
    if (strings)
        xml += "<Relationship Id=\"rS\" Type=\"" + base
               + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
    if (styles)
        xml += "<Relationship Id=\"rT\" Type=\"" + base + "styles\" Target=\"styles.xml\"/>";
    return xml + "</Relationships>";
}

// An xlsx package: each sheet is its name and the rows of its sheetData.
inline std::string Xlsx(const TParts& sheets,
                        const std::string& sharedStrings = {},
                        const std::string& cellStyles = {},
                        const std::string& workbookPr = {},
                        const std::string& doctype = {})
{
    std::vector<std::string> names;
    for (const auto& s : sheets)
        names.push_back(s.first);
    TParts parts{{"_rels/.rels", XlsxRootRels()},
                 {"xl/workbook.xml", XlsxWorkbook(names, workbookPr)},
                 {"xl/_rels/workbook.xml.rels",
                  XlsxWorkbookRels(sheets.size(), !sharedStrings.empty(), !cellStyles.empty())}};
    for (size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                           "<?xml version=\"1.0\"?>" + doctype + "<worksheet><sheetData>"
                               + sheets[i].second + "</sheetData></worksheet>");
    if (!sharedStrings.empty())
        parts.emplace_back("xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>");
    if (!cellStyles.empty())
        parts.emplace_back("xl/styles.xml", "<styleSheet>" + cellStyles + "</styleSheet>");
    return ZipOf(parts);
}

// An ods package: each table is its name and its rows.
inline std::string Ods(const TParts& tables)
{
    std::string content =
        "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"o\" xmlns:table=\"t\" "
        "xmlns:text=\"x\"><office:body><office:spreadsheet>";
    for (const auto& [name, rows] : tables)
        content += "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
    content += "</office:spreadsheet></office:body></office:document-content>";
    return ZipOf(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

// Rows of an xlsx sheet from (reference, text) cells: texts as inline strings, one row each.
inline std::string XlsxTextRows(const std::vector<std::pair<std::string, std::string>>& cells)
{
    std::string rows;
    for (const auto& [ref, text] : cells) {
        int32_t row = 0, col = 0;
        // The row attribute is the parsed row plus one. Each cell gets its own row element, so two
        // cells on the same row produce two row elements with one number.
        ParseCellRef(ref, row, col);
        rows += "<row r=\"" + std::to_string(row + 1) + "\"><c r=\"" + ref
                + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
    }
    return rows;
}
