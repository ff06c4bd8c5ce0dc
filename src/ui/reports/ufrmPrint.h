#pragma once

#include "core/common/TumbralTypes.h"
#include "core/reports/uPrintReport.h"
#include "ui/common/ufrmTumbralBase.h"

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class TTumbralJob;

// The print window: which parts of the report to print and which keys and locks, then the
// report drawn on the printer the caller's print dialog chose (or shown in a preview first).
// The caller hands over the records to print before showing it: the project's, a release's
// or a job's.
class TfrmPrint : public TfrmTumbralBase
{
    Q_OBJECT

public:
    // The printer is the caller's and must outlive the window.
    explicit TfrmPrint(QPrinter* printer, QWidget* parent = nullptr);

    // The project's keys and locks in display order.
    void UseProject();
    // The job's lines (the job must outlive the window).
    void UseJob(TTumbralJob& job);
    // A release's frozen records, with its number, date and notes as its window shows them.
    void UseRelease(const std::string& number,
                    const std::string& date,
                    const std::string& notes,
                    std::vector<RKey> keys,
                    std::vector<RLock> locks);

    void ArrangeControls() override;
    void RefreshView() override;

    // btnOk: draws the report on the printer and closes the window; nothing chosen closes it
    // at once.
    void Print();
    // btnPreview: the same report in a preview window, from which it may be printed.
    void Preview();

    // The report as the controls choose it, drawn on the device.
    int DrawReport(TPrintDevice& device);

    // The position a number box names in its list: -1 when it is empty or not found.
    int KeyPosition(QLineEdit* edit) const;
    int LockPosition(QLineEdit* edit) const;

    QCheckBox* cbxPrintTitlePage;
    QCheckBox* cbxPrintSystemNotes;
    QCheckBox* cbxPrintKeys;
    QLabel* lblFirstKeyNumber;
    QLineEdit* edtFirstKeyNumber;
    QLabel* lblLastKeyNumber;
    QLineEdit* edtLastKeyNumber;
    QCheckBox* cbxPrintLocks;
    QLabel* lblFirstLockNumber;
    QLineEdit* edtFirstLockNumber;
    QLabel* lblLastLockNumber;
    QLineEdit* edtLastLockNumber;
    QCheckBox* cbxPrintHardwareTotals;
    QCheckBox* cbxPrintKeyingMatrix;
    QPushButton* btnCancel;
    QPushButton* btnPreview;
    QPushButton* btnOk;
    QLabel* pnlPrinting;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Marks the box red when its text names no record of the list.
    void CheckNumber(QLineEdit* edit, const std::vector<std::string>& numbers);
    TPrintSections ChosenSections() const;

    QPrinter* m_printer;
    std::vector<RKey> m_keys;
    std::vector<RLock> m_locks;
    std::vector<std::string> m_keyNumbers, m_lockNumbers;
    bool m_releaseMode = false;
    std::string m_releaseNumber, m_releaseDate, m_releaseNotes;
    TTumbralJob* m_job = nullptr;
    bool m_activated = false;
    bool m_arranging = false;
};
