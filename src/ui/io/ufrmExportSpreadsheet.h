#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TTumbralJob;

// Writes the open project, or one job of it, as an xlsx workbook: the file name, then OK.
class TfrmExportSpreadsheet : public TfrmTumbralBase
{
    Q_OBJECT

public:
    // job null: the project's keys and locks; else the job's lines with their quantities.
    explicit TfrmExportSpreadsheet(const TTumbralJob* job, QWidget* parent = nullptr);

    void RefreshView() override;

    // The file written by the last OK, for the caller's status line.
    const std::string& Written() const { return m_written; }

    QLabel* lblFileName;
    QLineEdit* edtFileName;
    QPushButton* _btnFind;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void FindFile();
    void OkClicked();

    const TTumbralJob* m_job;
    std::string m_written;
};
