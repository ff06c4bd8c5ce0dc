/*
 * Adapts a QPrinter to the report device interface. BeginDoc opens a painter on the printer and
 * builds the canvas from the page size and resolution, and NewPage and EndDoc pass straight
 * through to the printer and painter. Each failure throws std::runtime_error, and Canvas throws
 * until BeginDoc has run.
 */
#include "ui/reports/uQtPrintDevice.h"

#include <QPrinter>

#include <stdexcept>

TQtPrintDevice::TQtPrintDevice(QPrinter& printer)
    : m_printer(printer)
{}

TQtPrintDevice::~TQtPrintDevice()
{
    // A painter still active here, for example after a report stopped before EndDoc, is ended.
    if (m_painter.isActive())
        m_painter.end();
}

void TQtPrintDevice::SetTitle(const std::string& title)
{
    // A PDF takes its title from the document name.
    m_printer.setDocName(QString::fromStdString(title));
}

void TQtPrintDevice::BeginDoc()
{
    if (!m_painter.begin(&m_printer))
        throw std::runtime_error("[TQtPrintDevice.BeginDoc] The printer cannot start the document");
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    // The canvas draws through the painter that begin just opened, sized to the page area at the
    // printer's resolution.
    m_canvas =
        std::make_unique<TQtCanvas>(m_painter, PageWidth(), PageHeight(), m_printer.resolution());
}

void TQtPrintDevice::NewPage()
{
    if (!m_printer.newPage())
        throw std::runtime_error("[TQtPrintDevice.NewPage] The printer cannot start a page");
}

void TQtPrintDevice::EndDoc()
{
    if (m_painter.isActive() && !m_painter.end())
        throw std::runtime_error("[TQtPrintDevice.EndDoc] The printer cannot end the document");
}

int TQtPrintDevice::PageWidth()
{
    return m_printer.width();
}

int TQtPrintDevice::PageHeight()
{
    return m_printer.height();
}

int TQtPrintDevice::PaperWidth()
{
    // Paper size covers the whole sheet in device pixels, while PageWidth and PageHeight give the
    // printer's page area.
    return static_cast<int>(m_printer.paperRect(QPrinter::DevicePixel).width());
}

int TQtPrintDevice::PaperHeight()
{
    return static_cast<int>(m_printer.paperRect(QPrinter::DevicePixel).height());
}

TCanvas& TQtPrintDevice::Canvas()
{
    if (!m_canvas)
        throw std::runtime_error("[TQtPrintDevice.Canvas] The document has not begun");
    return *m_canvas;
}
