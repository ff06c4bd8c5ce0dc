#pragma once

#include "core/io/uCsvExport.h"
#include "ui/common/ufrmTumbralBase.h"

#include <string>

class QPushButton;

// The CSV export window: one button per export (keys, key sets, key matrix) stacked in a
// column, and Abort. Each asks for the file with the proposed name and closes the window once
// it is written; a cancelled save dialog leaves the window open.
class TfrmExportCSV : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmExportCSV(QWidget* parent);

    // Asks for the file and writes the export; true when it was written.
    bool RunExport(TCsvExportKind kind);

    // The last file written, empty when none.
    const std::string& Written() const { return m_written; }

    void ArrangeControls() override;

    QPushButton* btnExportKeys;
    QPushButton* btnExportKeySets;
    QPushButton* btnExportKeyMatrix;
    QPushButton* btnAbort;

private:
    std::string m_written;
};
