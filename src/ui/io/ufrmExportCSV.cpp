/*
 * Shows one button for each CSV export kind plus Abort. A click runs RunExport for its kind, which
 * asks for a path proposed from the project and the kind. It then writes the file and remembers
 * the path in m_written. The window is accepted only after a successful write, so a cancelled
 * dialog or a raised error leaves it open for another choice.
 */
#include "ui/io/ufrmExportCSV.h"

#include "core/io/uFileFormats.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"
#include "ui/common/uErrorHandler.h"
#include "ui/common/uFileDialogs.h"
#include "ui/common/uLayoutAdapter.h"
#include "ui/io/uIoCommands.h"

#include <QPushButton>

#include <algorithm>

TfrmExportCSV::TfrmExportCSV(QWidget* parent)
    : TfrmTumbralBase(parent)
{
    setObjectName("frmExportCSV");
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        return b;
    };
    btnExportKeys = button("btnExportKeys");
    btnExportKeySets = button("btnExportKeySets");
    btnExportKeyMatrix = button("btnExportKeyMatrix");
    btnAbort = button("btnAbort");
    // Each button keeps its own kind in the lambda capture. Guarded catches a raised write error,
    // and written then stays false.
    const auto exportOn = [this](QPushButton* b, TCsvExportKind kind) {
        connect(b, &QPushButton::clicked, this, [this, kind] {
            bool written = false;
            Guarded([&] { written = RunExport(kind); });
            if (written)
                accept();
        });
    };
    exportOn(btnExportKeys, TCsvExportKind::Keys);
    exportOn(btnExportKeySets, TCsvExportKind::KeySets);
    exportOn(btnExportKeyMatrix, TCsvExportKind::KeyMatrix);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
    InitializeForm();
}

bool TfrmExportCSV::RunExport(TCsvExportKind kind)
{
    TTumbralFile& file = Global().ProjectFile();
    // With no project open, nothing is asked or written and the window stays open.
    if (!file.IsOpen())
        return false;
    const std::string chosen = GlobalFileDialogs().Choose(
        this, ExportDialogRequest(CsvFileFormat(), CsvExportFileName(file, kind) + ".csv"));
    if (chosen.empty())
        return false;
    ExportCsv(file, kind, chosen);
    // Recorded only after ExportCsv returned, so Written() never names a file whose write raised.
    m_written = chosen;
    return true;
}

void TfrmExportCSV::ArrangeControls()
{
    // One column of equally wide buttons; the window is at least 400 pixels wide.
    int widest = 0;
    for (QPushButton* b : {btnExportKeys, btnExportKeySets, btnExportKeyMatrix, btnAbort})
        widest = std::max(widest, b->sizeHint().width());
    // 400 minus 12 on each side gives 376. A widest hint of 250 still yields 376, and one of 420
    // widens all four buttons to 420.
    const int buttonWidth = std::max(400 - 2 * 12, widest);
    TQtLayout grid;
    grid.SetMargins(8, 8);
    for (QPushButton* b : {btnExportKeys, btnExportKeySets, btnExportKeyMatrix, btnAbort}) {
        SetBorderSpacingAround(b, 4);
        b->setFixedWidth(buttonWidth);
        grid.AddRow({b});
    }
    grid.Arrange(this);
    // Freezes the size the grid just produced, so the user cannot resize the window.
    setFixedSize(width(), height());
}
