#pragma once

#include "ui/common/ufrmTumbralBase.h"

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the numbers of the keys (or locks) to insert: one number, or a range such as
// "K100+4" (see ExpandNumbers). OK is offered only for a list of numbers none of which is in
// use yet.
class TdlgEnterNumber : public TfrmTumbralBase
{
    Q_OBJECT

public:
    TdlgEnterNumber(QWidget* parent, bool locks);

    // Shows the dialog; the typed numbers on OK, nothing on Cancel.
    static std::vector<std::string> AskNumbers(QWidget* parent, bool locks);

    // The numbers the current text stands for.
    std::vector<std::string> Numbers() const;

    // True when the text is empty or names a number in use; the box is then red.
    bool HasConflict() const { return m_conflict; }

    void TranslateForm() override;
    void RefreshView() override;
    void ArrangeControls() override;

    QLabel* _lblPrompt;
    QLineEdit* edtNumber;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    bool m_locks;
    bool m_conflict = true;
};
