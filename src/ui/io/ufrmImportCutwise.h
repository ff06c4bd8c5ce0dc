#pragma once

#include "ui/common/ufrmTumbralBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The import of the other calculator's backup into a new project: the file name with its
// "..." button, a description, Import and Cancel. Import makes the new project (the open one is
// closed only then) and closes the window; an error leaves the window open and no new project.
class TfrmImportCutwise : public TfrmTumbralBase
{
    Q_OBJECT

public:
    explicit TfrmImportCutwise(QWidget* parent);

    // Runs the import of the file named in the box.
    void Import();

    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* lblSelectCutwiseBackup;
    QLineEdit* edtFileName;
    QPushButton* _btnFind;
    QLabel* lblImportCutwiseDescription;
    QLabel* _lblCutwiseLink;
    QPushButton* btnImport;
    QPushButton* btnCancel;

private:
    void FindFile();

    QWidget* m_pnlFile;
    QWidget* m_pnlButtons;
};
