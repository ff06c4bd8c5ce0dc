#pragma once

#include "core/common/uCanvas.h"

#include <string>
#include <vector>

// A printer as the printed reports see it: a document of pages drawn on one canvas. The
// desktop supplies a QPrinter one (a printer or a PDF file), tests a recording one.
class TPrintDevice
{
public:
    virtual ~TPrintDevice() = default;

    virtual void SetTitle(const std::string& title) = 0;
    // The document begins with its first page; the canvas is usable from here on.
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // The printable page in the canvas's pixels; 0 when the printer does not know it, and
    // then the paper's size serves.
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int PaperWidth() = 0;
    virtual int PaperHeight() = 0;
    virtual TCanvas& Canvas() = 0;
};

// A printer that records the pages on a recording canvas (fixed metrics).
class TRecordingPrintDevice : public TPrintDevice
{
public:
    std::string title;
    bool begun = false;
    bool ended = false;
    int pageWidth = 2480;
    int pageHeight = 3508;
    TRecordingCanvas canvas;
    // Index into canvas.ops at which each page begins.
    std::vector<size_t> pageStarts;

    void SetTitle(const std::string& t) override { title = t; }

    void BeginDoc() override
    {
        begun = true;
        pageStarts.push_back(canvas.ops.size());
    }

    void NewPage() override { pageStarts.push_back(canvas.ops.size()); }

    void EndDoc() override { ended = true; }

    int PageWidth() override { return pageWidth; }

    int PageHeight() override { return pageHeight; }

    int PaperWidth() override { return 2480; }

    int PaperHeight() override { return 3508; }

    TCanvas& Canvas() override { return canvas; }

    int PageCount() const { return static_cast<int>(pageStarts.size()); }

    // The texts written on a page (0-based), in order.
    std::vector<std::string> PageTexts(int page) const
    {
        std::vector<std::string> texts;
        const size_t end = page + 1 < PageCount() ? pageStarts[page + 1] : canvas.ops.size();
        for (size_t i = pageStarts[page]; i < end; ++i)
            if (canvas.ops[i].kind == "text")
                texts.push_back(canvas.ops[i].text);
        return texts;
    }
};
