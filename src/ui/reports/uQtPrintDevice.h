#pragma once

#include "core/common/uPrintDevice.h"
#include "ui/common/uQtPlatform.h"

#include <QPainter>

#include <memory>

class QPrinter;

// The printed report's printer over a QPrinter: a real printer, a PDF file or the preview's
// pages. The painter begins with the document; the printer is not owned.
class TQtPrintDevice : public TPrintDevice
{
public:
    explicit TQtPrintDevice(QPrinter& printer);
    // A document that was begun and not ended (a failed print) is ended here.
    ~TQtPrintDevice() override;

    void SetTitle(const std::string& title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    int PageWidth() override;
    int PageHeight() override;
    int PaperWidth() override;
    int PaperHeight() override;
    TCanvas& Canvas() override;

private:
    QPrinter& m_printer;
    QPainter m_painter;
    std::unique_ptr<TQtCanvas> m_canvas;
};
