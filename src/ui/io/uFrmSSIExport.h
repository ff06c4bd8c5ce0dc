#pragma once

#include "core/io/uSSIExport.h"
#include "ui/common/ufrmTumbralBase.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TTumbralJob;

// Writes a job's keys as a Silca key-machine file for the card the user picks or types.
class TfrmSSIExport : public TfrmTumbralBase
{
    Q_OBJECT

public:
    TfrmSSIExport(QWidget* parent, TTumbralJob& job);

    // Shows the window for the job; true when it closed with the file written.
    static bool Execute(QWidget* parent, TTumbralJob& job);

    // The card the file will be written for, as the box's text chooses it.
    const RSSISelection& Selection() const { return m_selection; }

    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* lblSilcaCardNumber;
    QComboBox* cmbCardNumber;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void SelectCard();
    void WriteFile();

    TTumbralJob& m_job;
    std::vector<RSSICard> m_cards;
    RSSISelection m_selection;
    bool m_cardValid = false;
};
